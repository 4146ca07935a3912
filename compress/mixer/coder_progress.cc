/*
 * Shifts the main coder's size reports by the sizes of earlier folders, passes both totals on to
 * the ratio sink, and reports one side as the completed value.
 */
#include "compress/mixer/coder_progress.h"

void CCoderProgress::Init(ITotalProgress *progress, bool reportInputSide) {
  // Released first, so that a target without the sink drops the one from an earlier Init.
  SizeSink.Release();
  Progress = progress;
  if (progress)
    SizeSink.QueryFrom(progress);
  ReportInputSide = reportInputSide;
}

HRESULT CCoderProgress::ReportSizes(const UInt64 *inSize, const UInt64 *outSize) {
  UInt64 in = InBase + (inSize ? *inSize : 0);
  UInt64 out = OutBase + (outSize ? *outSize : 0);
  if (PassSizes && SizeSink)
    RETURN_IF_NOT_OK(SizeSink->ReportSizes(&in, &out));
  if (!PassCompleted || !Progress)
    return S_OK;
  const UInt64 completed = (ReportInputSide ? in : out) + CompletedBase;
  return Progress->SetCompleted(&completed);
}
