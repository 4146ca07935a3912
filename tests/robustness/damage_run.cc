/*
 * Runs a damaged copy of a sample archive through the 7z handler from memory and judges what it
 * does. If the handler refuses to open it with S_FALSE, the default verdict is returned with no
 * fault. An archive that opens must show the original item count. Each item's size and kind are
 * read once, and then every item is extracted twice, first in test mode and then in extract mode,
 * each time with a new CCheckingCallback. CheckRun turns each run into its first fault or "", and
 * the outcome tells whether every item came back OK.
 */
#include "robustness/damage_run.h"

#include <cstdio>

#include "archive/7z/handler_factory.h"
#include "archive/support/memory_stream.h"
#include "common/property_ids.h"
#include "robustness/checking_callback.h"

namespace NRobust {

namespace {

// Gives eight hex digits, so E_FAIL appears as 0x80004005.
std::string Hex(HRESULT r) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", (unsigned)r);
  return text;
}

// Any other value counts as no valid result.
bool IsKnownItemResult(Int32 r) {
  return r == kItemResultOk || r == kItemResultUnsupportedMethod || r == kItemResultDataError ||
         r == kItemResultCrcError || r == kItemResultDataAfterEnd;
}

struct CItemFacts {
  UInt64 Size = 0;
  bool HasData = false;  // neither a directory nor an anti-item
};

// Directories and anti-items get HasData false. The variant is cleared after each property so that
// nothing it holds carries over to the next read.
std::vector<CItemFacts> ReadFacts(IArchiveHandler *handler, UInt32 count) {
  std::vector<CItemFacts> facts(count);
  for (UInt32 i = 0; i < count; i++) {
    PROPVARIANT v;
    handler->GetProperty(i, kItemPropSize, &v);
    facts[i].Size = VariantUInt64(v);
    ClearVariantRecord(&v);
    bool dirOrAnti = false;
    for (UInt32 id : {kItemPropIsDir, kItemPropIsAnti}) {
      handler->GetProperty(i, id, &v);
      dirOrAnti = dirOrAnti || (v.vt == VT_BOOL && v.boolVal != 0);
      ClearVariantRecord(&v);
    }
    facts[i].HasData = !dirOrAnti;
  }
  return facts;
}

// Judges one extract run of every item; returns the fault or "".
std::string CheckRun(const CSampleArchive &sample, const std::vector<CItemFacts> &facts, Int32 testMode,
                     HRESULT result, const CCheckingCallback &cb, bool &allOk) {
  const std::string mode = testMode ? "test: " : "extract: ";
  if (result != S_OK)
    return mode + "Extract returned " + Hex(result);
  if (!cb.Violation.empty())
    return mode + cb.Violation;
  // Every item must be announced exactly once, and the index check below also requires them in
  // order.
  if (cb.Items.size() != facts.size())
    return mode + std::to_string(cb.Items.size()) + " items announced of " + std::to_string(facts.size());
  UInt64 declared = 0;
  for (size_t k = 0; k < cb.Items.size(); k++) {
    const CItemRecord &r = cb.Items[k];
    const std::string item = mode + "item " + std::to_string(k) + ": ";
    if (r.Index != k)
      return item + "announced as " + std::to_string(r.Index);
    if (!r.HasResult || !IsKnownItemResult(r.Result))
      return item + "no valid result (" + std::to_string(r.Result) + ")";
    // Writing more than the declared size is a fault even when the item reports an error.
    if (r.Data.size() > facts[k].Size)
      return item + std::to_string(r.Data.size()) + " bytes written, " + std::to_string(facts[k].Size) +
             " declared";
    if (testMode && !r.Data.empty())
      return item + "bytes written in test mode";
    // The sum includes failed items, and it is the upper bound for the total given to SetTotal.
    declared += facts[k].Size;
    // Failed items are allowed; they only change the outcome to kItemErrors.
    if (r.Result != kItemResultOk) {
      allOk = false;
      continue;
    }
    // The header is CRC-protected, so a damaged archive that still opens
    // has the original item list: an item reported OK must be the original.
    if (facts[k].HasData && facts[k].Size != sample.Items[k].data.size())
      return item + "reported OK with a changed size";
    // Compared only in extract mode, since test mode must write nothing.
    if (!testMode && facts[k].HasData && r.Data != sample.Items[k].data)
      return item + "reported OK with other bytes than were packed";
  }
  if (cb.Total > declared)
    return mode + "total " + std::to_string(cb.Total) + " above the declared " + std::to_string(declared);
  return "";
}

}  // namespace

CRunVerdict RunDamaged(const CSampleArchive &sample, const std::vector<Byte> &bytes) {
  CRunVerdict verdict;
  CRef<IArchiveHandler> handler(Create7zHandler());
  CRef<CMemoryStream> stream(new CMemoryStream(bytes));
  // Opened without a search limit.
  const HRESULT opened = handler->Open(stream, nullptr, nullptr);
  if (opened == S_FALSE)
    return verdict;
  if (opened != S_OK) {
    verdict.Fault = "Open returned " + Hex(opened);
    return verdict;
  }
  UInt32 count = 0;
  handler->GetItemCount(&count);
  if (count != sample.Items.size()) {
    verdict.Fault = "opened with " + std::to_string(count) + " items of " + std::to_string(sample.Items.size());
    return verdict;
  }
  const std::vector<CItemFacts> facts = ReadFacts(handler, count);

  bool allOk = true;
  // Test mode runs first, then extract mode. allOk is shared by both runs, so a failed item in
  // either one gives kItemErrors, and the first fault ends the judgement.
  for (Int32 testMode : {1, 0}) {
    CRef<CCheckingCallback> cb(new CCheckingCallback());
    const HRESULT result = handler->Extract(nullptr, 0xFFFFFFFF, testMode, cb);
    verdict.Fault = CheckRun(sample, facts, testMode, result, *cb, allOk);
    if (!verdict.Fault.empty())
      return verdict;
  }
  verdict.Outcome = allOk ? EOutcome::kAllItemsOk : EOutcome::kItemErrors;
  return verdict;
}

}  // namespace NRobust
