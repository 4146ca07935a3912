// Delta filter: each byte is stored as its difference from the byte
// `distance` places before it (distance 1..256), which turns slowly changing
// samples (audio, tables of fixed-size records) into runs of small values.
//
// `history` carries the last 256 original bytes across calls (oldest first,
// the most recent at index 255), so a stream may be converted in pieces of
// any size; start a stream with all 256 bytes zero, as if the data were
// preceded by zeros. The results equal liblzma's delta filter.
#pragma once

#include <cstdint>

constexpr uint32_t kDeltaHistorySize = 256;
constexpr uint32_t kDeltaMaxDistance = 256;

void DeltaEncode(uint8_t *history, uint32_t distance, uint8_t *data,
                 uint32_t size);
void DeltaDecode(uint8_t *history, uint32_t distance, uint8_t *data,
                 uint32_t size);
