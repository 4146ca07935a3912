// Progress wrapper for a main coder whose input sizes are not the folder's
// packed sizes (a decompressor behind BCJ2, for instance): only its output
// size is passed on, so the caller never sees intermediate sizes as packed
// bytes.
#pragma once

#include "common/coder_interfaces.h"
#include "common/component.h"

namespace NArchive {
namespace N7z {

class COutSizeProgress : public IRatioProgress {
 public:
  COMPONENT_ANSWERS(IRatioProgress)

  explicit COutSizeProgress(IRatioProgress *wrapped) : _wrapped(wrapped) {}
  virtual ~COutSizeProgress() = default;

  HRESULT ReportSizes(const UInt64 *, const UInt64 *outSize) override {
    return _wrapped->ReportSizes(nullptr, outSize);
  }

 private:
  CRef<IRatioProgress> _wrapped;
};

}  // namespace N7z
}  // namespace NArchive
