/*
 * For each item it announces, GetStream opens a record, and in extract mode only it hands out a
 * sink that appends to that record's Data. PrepareItem and SetItemResult then mark the newest
 * record. Each call out of sequence is passed to Note, which keeps only the first message in
 * Violation.
 */
#include "robustness/checking_callback.h"

namespace NRobust {

namespace {

// Appends to the item's bytes; the item record outlives the stream
// because records are only added, never removed, while a run lasts, and
// the stream holds the index, not a pointer into the vector.
class CRecordSink : public IByteWriter {
 public:
  COMPONENT_ANSWERS(IByteWriter)
  CRecordSink(std::vector<CItemRecord> *items, size_t at) : _items(items), _at(at) {}
  virtual ~CRecordSink() = default;
  // Takes all bytes every time and reports them as processed when a counter is given.
  HRESULT Write(const void *data, UInt32 size, UInt32 *processed) override {
    const Byte *p = static_cast<const Byte *>(data);
    // The record is looked up by index on each write, because GetStream's push_back may move the
    // vector.
    std::vector<Byte> &d = (*_items)[_at].Data;
    d.insert(d.end(), p, p + size);
    if (processed)
      *processed = size;
    return S_OK;
  }

 private:
  std::vector<CItemRecord> *_items;
  size_t _at;
};

}  // namespace

// Answers only the base interface id. Any other id gets E_NOINTERFACE, with *out left null.
HRESULT CCheckingCallback::QueryInterface(REFIID iid, void **out) {
  *out = nullptr;
  if (!IsSameId(iid, kBaseInterfaceId))
    return E_NOINTERFACE;
  *out = static_cast<IExtractCallback *>(this);
  AddRef();
  return S_OK;
}

void CCheckingCallback::Note(const std::string &what) {
  if (Violation.empty())
    Violation = what;
}

HRESULT CCheckingCallback::SetTotal(UInt64 total) {
  Total = total;
  return S_OK;
}

HRESULT CCheckingCallback::SetCompleted(const UInt64 *) { return S_OK; }

HRESULT CCheckingCallback::GetStream(UInt32 index, IByteWriter **out, Int32 mode) {
  *out = nullptr;
  // Asking for a new item before the previous one has its result is noted, but the new record is
  // still added.
  if (!Items.empty() && !Items.back().HasResult)
    Note("GetStream before the previous item's result");
  CItemRecord r;
  r.Index = index;
  r.AskMode = mode;
  Items.push_back(r);
  // In test or skip mode *out stays null, so no bytes can reach the record.
  if (mode == kExtractModeExtract) {
    IByteWriter *sink = new CRecordSink(&Items, Items.size() - 1);
    // This reference belongs to the caller.
    sink->AddRef();
    *out = sink;
  }
  return S_OK;
}

HRESULT CCheckingCallback::PrepareItem(Int32) {
  // PrepareItem must come once, after GetStream and before the item's result.
  if (Items.empty() || Items.back().Prepared || Items.back().HasResult)
    Note("PrepareItem out of order");
  else
    Items.back().Prepared = true;
  return S_OK;
}

HRESULT CCheckingCallback::SetItemResult(Int32 result) {
  // A second result, or a result before any GetStream, is noted, and the result already stored is
  // kept.
  if (Items.empty() || Items.back().HasResult) {
    Note("SetItemResult out of order");
    return S_OK;
  }
  Items.back().HasResult = true;
  Items.back().Result = result;
  return S_OK;
}

}  // namespace NRobust
