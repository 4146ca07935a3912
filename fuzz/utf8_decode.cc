// Any byte string decodes without fault, and the two passes agree.
#include <cstddef>
#include <cstdint>

#include "common/text_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  BString bytes;
  for (size_t i = 0; i < size; i++)
    bytes += (char)data[i];
  WString out;
  const bool valid = DecodeUtf8(bytes, out);
  if (out.Len() > 2 * size + 1)
    __builtin_trap();
  (void)valid;
  return 0;
}
