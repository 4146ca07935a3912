// Both directions keep the original bytes in `history` so that a byte near
// the start of a piece can reach back into the previous piece.
#include "delta_convert.h"

#include <cstring>

namespace {

// Appends the original bytes `data[0..size)` to the history window.
void RememberOriginal(uint8_t *history, const uint8_t *data, uint32_t size) {
  if (size >= kDeltaHistorySize) {
    std::memcpy(history, data + size - kDeltaHistorySize, kDeltaHistorySize);
    return;
  }
  std::memmove(history, history + size, kDeltaHistorySize - size);
  std::memcpy(history + kDeltaHistorySize - size, data, size);
}

}  // namespace

void DeltaEncode(uint8_t *history, uint32_t distance, uint8_t *data,
                 uint32_t size) {
  if (size == 0) return;
  uint8_t previous[kDeltaHistorySize];
  std::memcpy(previous, history, kDeltaHistorySize);
  RememberOriginal(history, data, size);
  // Backwards, so that data[i - distance] still holds its original value.
  uint32_t i = size;
  for (; i > distance; --i) data[i - 1] -= data[i - 1 - distance];
  const uint8_t *before = previous + kDeltaHistorySize - distance;
  for (; i > 0; --i) data[i - 1] -= before[i - 1];
}

void DeltaDecode(uint8_t *history, uint32_t distance, uint8_t *data,
                 uint32_t size) {
  if (size == 0) return;
  const uint32_t head = size < distance ? size : distance;
  const uint8_t *before = history + kDeltaHistorySize - distance;
  for (uint32_t i = 0; i < head; ++i) data[i] += before[i];
  for (uint32_t i = head; i < size; ++i) data[i] += data[i - distance];
  RememberOriginal(history, data, size);
}
