// liblzma as the test oracle for the converters: it runs data through its
// filter chain [filter, LZMA2] and decodes the result with LZMA2 alone,
// which leaves exactly the filter's encoded bytes.
#pragma once

#include <lzma.h>

#include <cstdint>
#include <vector>

namespace oracle {

// liblzma's encoding of `data` by the filter `id` (options may be null for
// the branch converters). Fails the current test on a liblzma error.
std::vector<uint8_t> FilterEncode(lzma_vli id, void *options, const std::vector<uint8_t> &data);

}  // namespace oracle
