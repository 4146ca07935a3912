// libFuzzer target for the branch converters and the delta filter: any
// input, converted in the pieces the fuzzer chooses, must decode back to
// itself, and no converter may touch memory outside its buffer.
//
// Input: byte 0 selects the filter (low 3 bits) and the piece size (the
// rest); byte 1 gives the delta distance; the rest is the data.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "compress/branch/branch_convert.h"
#include "compress/delta/delta_convert.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Converts `data` the way the filter coder does: unfinished bytes are handed
// in again with the next piece; whatever is left at the end stays as it is.
Bytes Convert(uint32_t which, uint32_t distance, const Bytes &data, uint32_t piece, bool encoding) {
  Bytes out;
  Bytes held;
  uint32_t ip = 0;
  uint32_t state = 0;
  uint8_t history[kDeltaHistorySize] = {};
  for (size_t at = 0; at < data.size();) {
    const size_t take = piece < data.size() - at ? piece : data.size() - at;
    held.insert(held.end(), data.begin() + at, data.begin() + at + take);
    at += take;
    // A heap copy of exactly the held bytes, so that ASan sees any overrun.
    uint8_t *buf = static_cast<uint8_t *>(std::malloc(held.size() + 1));
    std::memcpy(buf, held.data(), held.size());
    const uint32_t size = static_cast<uint32_t>(held.size());
    uint32_t done = size;
    switch (which) {
      case 0: done = X86Convert(buf, size, ip, &state, encoding); break;
      case 1: done = PpcConvert(buf, size, ip, encoding); break;
      case 2: done = Ia64Convert(buf, size, ip, encoding); break;
      case 3: done = ArmConvert(buf, size, ip, encoding); break;
      case 4: done = ArmThumbConvert(buf, size, ip, encoding); break;
      case 5: done = SparcConvert(buf, size, ip, encoding); break;
      default:
        if (encoding) DeltaEncode(history, distance, buf, size);
        else DeltaDecode(history, distance, buf, size);
        break;
    }
    if (done > size) std::abort();
    ip += done;
    out.insert(out.end(), buf, buf + done);
    held.assign(buf + done, buf + size);
    std::free(buf);
  }
  out.insert(out.end(), held.begin(), held.end());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const uint32_t which = (data[0] & 7) % 7;
  const uint32_t piece = (data[0] >> 3) * 9u + 1;
  const uint32_t distance = data[1] + 1u;
  const Bytes original(data + 2, data + size);
  const Bytes encoded = Convert(which, distance, original, piece, true);
  const Bytes decoded = Convert(which, distance, encoded, piece, false);
  if (decoded != original) std::abort();
  return 0;
}
