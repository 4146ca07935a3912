// The three callback adapters through which the LZMA2 stream decoder reads
// from an IByteReader, writes to an IByteWriter and reports to an
// IRatioProgress. Each keeps the HRESULT of its last call (Res), so the coder
// can return the stream's own error instead of the engine's generic code.
#pragma once

#include <cstdint>

#include "common/coder_interfaces.h"
#include "compress/lzma2_callbacks.h"

namespace NCompress {

struct CReadCallbackAdapter {
  ILzmaInStream Callback;  // first: the engine sees only this
  IByteReader *Reader;
  HRESULT Res = S_OK;
  uint64_t Processed = 0;
  explicit CReadCallbackAdapter(IByteReader *reader);
};

struct CWriteCallbackAdapter {
  ILzmaOutStream Callback;
  IByteWriter *Writer;  // null: the output is discarded
  HRESULT Res = S_OK;
  uint64_t Processed = 0;
  explicit CWriteCallbackAdapter(IByteWriter *writer);
};

struct CProgressCallbackAdapter {
  ILzmaProgress Callback;
  IRatioProgress *Progress;
  HRESULT Res = S_OK;
  explicit CProgressCallbackAdapter(IRatioProgress *progress);
};

}  // namespace NCompress
