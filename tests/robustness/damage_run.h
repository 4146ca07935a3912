// One run on a damaged archive: open it with the 7z handler, then extract
// every item twice, in test mode and to memory, and judge what came back
// against what a damaged input may do: refuse to open, or open and give
// each item a result, where an item reported OK carries exactly its
// original bytes and no item receives more bytes than its declared size.
#pragma once

#include <string>
#include <vector>

#include "robustness/sample_archives.h"

namespace NRobust {

enum class EOutcome {
  kNotOpened,   // the handler refused the bytes
  kAllItemsOk,  // opened, every item extracted and verified
  kItemErrors,  // opened, some items failed with a per-item result
};

struct CRunVerdict {
  EOutcome Outcome = EOutcome::kNotOpened;
  std::string Fault;  // empty when the run behaved; otherwise what went wrong
};

CRunVerdict RunDamaged(const CSampleArchive &sample, const std::vector<Byte> &bytes);

}  // namespace NRobust
