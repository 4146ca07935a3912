// Whole-buffer conversion with our converters (see filter_pass.h).
#include "tools/archive_writer/filter_pass.h"

#include "compress/bcj2/bcj2_encoder.h"
#include "compress/branch/branch_convert.h"
#include "compress/delta/delta_convert.h"

namespace N7zOut {

// The converters take 32-bit sizes; bigger buffers go in slices.
static constexpr size_t kMaxSlice = size_t(1) << 30;

HRESULT ApplyFilter(const Byte *data, size_t size, EFilter filter, UInt32 deltaDistance,
                    std::vector<Byte> &filtered) {
  filtered.assign(data, data + size);
  if (filter == EFilter::kDelta) {
    if (deltaDistance < 1 || deltaDistance > kDeltaMaxDistance)
      return E_INVALIDARG;
    uint8_t history[kDeltaHistorySize] = {};
    for (size_t pos = 0; pos < size;) {
      const uint32_t n = uint32_t(size - pos < kMaxSlice ? size - pos : kMaxSlice);
      DeltaEncode(history, deltaDistance, filtered.data() + pos, n);
      pos += n;
    }
    return S_OK;
  }
  if (size > 0xFFFFFFFFu)
    return E_INVALIDARG;  // branch targets are 32-bit positions
  // Each call finishes all but an unfinished tail, which goes in again in
  // front of the next slice; what is left at the very end stays as it is.
  uint32_t x86State = 0;
  size_t pos = 0;
  while (pos < size) {
    const uint32_t n = uint32_t(size - pos < kMaxSlice ? size - pos : kMaxSlice);
    Byte *p = filtered.data() + pos;
    const uint32_t ip = uint32_t(pos);
    uint32_t done = 0;
    switch (filter) {
      case EFilter::kX86: done = X86Convert(p, n, ip, &x86State, true); break;
      case EFilter::kPpc: done = PpcConvert(p, n, ip, true); break;
      case EFilter::kIa64: done = Ia64Convert(p, n, ip, true); break;
      case EFilter::kArm: done = ArmConvert(p, n, ip, true); break;
      case EFilter::kArmt: done = ArmThumbConvert(p, n, ip, true); break;
      case EFilter::kSparc: done = SparcConvert(p, n, ip, true); break;
      case EFilter::kNone:
      case EFilter::kDelta: return S_OK;
    }
    if (done == 0)
      break;  // the tail: too short to hold an instruction
    pos += done;
  }
  return S_OK;
}

HRESULT SplitBcj2(const Byte *data, size_t size, const std::vector<UInt64> &memberEnds,
                  CBcj2Streams &out) {
  if (size > 0xFFFFFFFFu)
    return E_INVALIDARG;  // BCJ2 positions are 32-bit
  CBcj2Encoder encoder;
  size_t pos = 0;
  for (UInt64 end : memberEnds) {
    if (end < pos || end > size)
      return E_INVALIDARG;
    encoder.Encode(data + pos, uint32_t(end - pos), end);
    pos = size_t(end);
  }
  if (pos != size)
    encoder.Encode(data + pos, uint32_t(size - pos), size);
  encoder.Finish();
  for (int i = 0; i < 4; i++)
    out.streams[i] = std::move(encoder.streams[i]);
  return S_OK;
}

}  // namespace N7zOut
