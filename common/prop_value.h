// Owner of one PROPVARIANT, the record in which item and archive properties
// travel. Setters change the type tag only when it differs, clearing the
// old value first.
#pragma once

#include "common/text_string.h"
#include "platform/variant.h"

class CPropValue {
 public:
  CPropValue() { Reset(); }
  CPropValue(const CPropValue &) = delete;
  CPropValue &operator=(const CPropValue &) = delete;
  ~CPropValue() { Clear(); }

  const PROPVARIANT &Value() const { return _value; }
  VARTYPE Type() const { return _value.vt; }

  void SetFileTime(const FILETIME &time);
  void SetUInt32(UInt32 value);
  void SetUInt64(UInt64 value);
  void SetBool(bool value);
  // A new system string with the text; raises the char-pointer exception
  // "out of memory" when it cannot be allocated.
  void SetText(const WChar *text, UInt32 length);
  void SetText(const WString &text) { SetText(text.Ptr(), text.Len()); }
  // A system string of `length` units with undefined contents (the caller
  // fills it); on failure the value becomes VT_ERROR / E_OUTOFMEMORY and that
  // code is returned.
  HRESULT AllocateText(UInt32 length);

  // Frees what the value owns and leaves it empty; a failure of the
  // platform's clearing leaves VT_ERROR holding the code, which is returned.
  HRESULT Clear();

  // Moves the value into `target` (cleared first; its clearing failure is
  // returned) and leaves this value empty.
  HRESULT Detach(PROPVARIANT *target);

 private:
  void Reset();
  void PrepareType(VARTYPE type);

  PROPVARIANT _value;
};

// The clearing rule on its own, for records not held by a CPropValue.
HRESULT ClearPropValue(PROPVARIANT *value);
