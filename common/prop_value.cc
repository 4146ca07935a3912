/*
 * Manages the lifetime of one PROPVARIANT. ClearPropValue zeroes types that own nothing and hands
 * the rest to ClearVariantRecord. CPropValue's setters go through Clear or PrepareType, so old
 * contents are released before a new type is written. Detach moves the record into a caller's
 * PROPVARIANT by byte copy, then zeroes its own copy.
 */
#include "common/prop_value.h"

#include <cstring>

namespace {

// Types whose value owns nothing: cleared by zeroing, without a system call.
bool IsPlainType(VARTYPE type) {
  switch (type) {
    case VT_EMPTY:
    case 2: case 3: case 4: case 5: case 6: case 7:  // I2, I4, R4, R8, CY, DATE
    case VT_ERROR: case VT_BOOL:
    case 16: case 17: case 18: case 19:  // I1, UI1, UI2, UI4
    case 21: case 22: case 23:           // UI8, INT, UINT
    case VT_FILETIME:
      return true;
    default:
      return false;
  }
}

}  // namespace

HRESULT ClearPropValue(PROPVARIANT *value) {
  if (value->vt == VT_EMPTY)
    return S_OK;
  if (IsPlainType(value->vt)) {
    std::memset(value, 0, sizeof(*value));
    return S_OK;
  }
  const HRESULT result = ClearVariantRecord(value);
  if (result != S_OK) {
    // A failed clear leaves a VT_ERROR record, a plain type, so a later Clear only zeroes it.
    value->vt = VT_ERROR;
    value->scode = result;
  }
  return result;
}

void CPropValue::Reset() { std::memset(&_value, 0, sizeof(_value)); }

HRESULT CPropValue::Clear() { return ClearPropValue(&_value); }

void CPropValue::PrepareType(VARTYPE type) {
  // With the same type the record is kept, and the setter overwrites only its value field.
  if (_value.vt != type) {
    Clear();
    _value.vt = type;
  }
}

void CPropValue::SetFileTime(const FILETIME &time) {
  PrepareType(VT_FILETIME);
  _value.filetime = time;
}

void CPropValue::SetUInt32(UInt32 value) {
  PrepareType(VT_UI4);
  _value.ulVal = value;
}

void CPropValue::SetUInt64(UInt64 value) {
  PrepareType(VT_UI8);
  VariantUInt64(_value) = value;
}

void CPropValue::SetBool(bool value) {
  PrepareType(VT_BOOL);
  _value.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void CPropValue::SetText(const WChar *text, UInt32 length) {
  Clear();
  _value.vt = VT_BSTR;
  _value.bstrVal = SysAllocStringLen(text, length);
  if (!_value.bstrVal) {
    // Resetting the tag before throwing leaves nothing for the destructor's Clear to free.
    _value.vt = VT_EMPTY;
    throw "out of memory";
  }
}

HRESULT CPropValue::AllocateText(UInt32 length) {
  Clear();
  _value.vt = VT_BSTR;
  _value.bstrVal = SysAllocStringLen(nullptr, length);
  if (!_value.bstrVal) {
    _value.vt = VT_ERROR;
    _value.scode = E_OUTOFMEMORY;
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CPropValue::Detach(PROPVARIANT *target) {
  const HRESULT result = ClearPropValue(target);
  if (result != S_OK)
    return result;
  std::memcpy(target, &_value, sizeof(_value));
  // Zeroing after the copy means the destructor will not free what target now holds.
  Reset();
  return S_OK;
}
