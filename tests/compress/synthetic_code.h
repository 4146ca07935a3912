// Synthetic buffers dense in each architecture's branch patterns, including
// near misses, so that the converters' decisions are all exercised.
#pragma once

#include <cstdint>
#include <vector>

namespace synthetic {

std::vector<uint8_t> X86Code(uint32_t size, uint32_t seed);
std::vector<uint8_t> PpcCode(uint32_t size, uint32_t seed);
std::vector<uint8_t> Ia64Code(uint32_t size, uint32_t seed);
std::vector<uint8_t> ArmCode(uint32_t size, uint32_t seed);
std::vector<uint8_t> ArmThumbCode(uint32_t size, uint32_t seed);
std::vector<uint8_t> SparcCode(uint32_t size, uint32_t seed);
// Slowly changing multi-channel samples with noise, for the delta filter.
std::vector<uint8_t> Samples(uint32_t size, uint32_t seed);

}  // namespace synthetic
