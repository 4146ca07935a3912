// An extract callback for damaged archives: it keeps what every item
// receives and notes each call that breaks the order the handler promises
// (GetStream, PrepareItem, SetItemResult once per item), instead of
// trusting that order the way a product callback may.
#pragma once

#include <string>
#include <vector>

#include "common/archive_interfaces.h"

namespace NRobust {

struct CItemRecord {
  UInt32 Index = 0;
  Int32 AskMode = -1;
  bool Prepared = false;
  bool HasResult = false;
  Int32 Result = -1;
  std::vector<Byte> Data;
};

class CCheckingCallback : public IExtractCallback {
 public:
  HRESULT QueryInterface(REFIID iid, void **out) override;
  COMPONENT_REFCOUNT
  virtual ~CCheckingCallback() = default;

  HRESULT SetTotal(UInt64 total) override;
  HRESULT SetCompleted(const UInt64 *completed) override;
  HRESULT GetStream(UInt32 index, IByteWriter **out, Int32 mode) override;
  HRESULT PrepareItem(Int32 mode) override;
  HRESULT SetItemResult(Int32 result) override;

  UInt64 Total = 0;
  std::vector<CItemRecord> Items;  // in call order
  std::string Violation;           // the first broken rule, empty if none

 private:
  void Note(const std::string &what);
};

}  // namespace NRobust
