// The result of creating one coder by method id: a single-stream coder (an
// ordinary coder or a buffer filter wrapped as one) or a multi-stream
// coder, with what the coder mixer needs to know about it.
#pragma once

#include "common/coder_interfaces.h"

struct CNewCoder {
  CRef<IStreamCoder> Coder;            // single-stream coders and wrapped filters
  CRef<IMultiStreamCoder> MultiCoder;  // coders with a stream count other than 1
  bool IsForeign = false;              // always false: every coder is built in
  bool IsInPlaceFilter = false;        // Coder wraps a registered buffer filter
  UInt32 StreamCount = 1;              // packed-side streams; 1 unless MultiCoder is set
  // Members are destroyed in reverse order: MultiCoder, then Coder.
};
