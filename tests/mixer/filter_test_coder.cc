#include "mixer/filter_test_coder.h"

#include <cstring>

#include "common/stream_utils.h"

HRESULT CFilterTestCoder::Code(IByteReader *in, IByteWriter *out, const UInt64 *inSize, const UInt64 *outSize,
                               IRatioProgress *progress) {
  RETURN_IF_NOT_OK(_filter->Init());
  std::vector<Byte> buffer(_bufferSize);
  UInt32 held = 0;  // bytes at the front not converted yet
  UInt64 total = 0;
  for (;;) {
    UInt32 got = 0;
    RETURN_IF_NOT_OK(in->Read(buffer.data() + held, (UInt32)buffer.size() - held, &got));
    const UInt32 size = held + got;
    UInt32 ready = got == 0 ? size : _filter->Filter(buffer.data(), size);
    if (ready > size)  // the filter needs that many bytes before it can convert
      ready = 0;
    if (got == 0 && ready < size)
      ready = size;  // the end: what could not be converted passes as is
    const HRESULT written = WriteFully(out, buffer.data(), ready);
    if (written != S_OK)
      return written;
    total += ready;
    held = size - ready;
    std::memmove(buffer.data(), buffer.data() + ready, held);
    if (got == 0)
      break;
  }
  return outSize && total != *outSize ? S_FALSE : S_OK;
}
