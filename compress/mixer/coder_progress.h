// The progress adaptor the archive handler gives to a folder's main coder:
// it adds the sizes of earlier folders (InBase, OutBase) to what the coder
// reports, passes both sizes on to a ratio sink when the target has one,
// and reports one side as the completed value.
#pragma once

#include "common/archive_interfaces.h"
#include "common/coder_interfaces.h"

class CCoderProgress : public IRatioProgress {
 public:
  COMPONENT_ANSWERS(IRatioProgress)

  CRef<ITotalProgress> Progress;
  CRef<IRatioProgress> SizeSink;  // Progress asked for IRatioProgress at Init
  bool ReportInputSide = false;
  UInt64 CompletedBase = 0;
  UInt64 InBase = 0;   // packed bytes of earlier folders
  UInt64 OutBase = 0;  // unpacked bytes of earlier folders
  bool PassSizes = true;
  bool PassCompleted = true;

  void Init(ITotalProgress *progress, bool reportInputSide);
  HRESULT ReportSizes(const UInt64 *inSize, const UInt64 *outSize) override;
};
