// The stub's memcpy and memmove (driver/stub/memory_copy.cc), linked in
// place of the C runtime's: every length from 0 to 300 and a few long ones,
// at every alignment of source and destination, without overlap and with
// overlap in both directions, against a byte-by-byte reference. Guard bytes
// around the destination must stay untouched. Exit code 0: all agree.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Calls through pointers, so the compiler cannot replace them with its own
// inline copies.
void *(*volatile g_memmove)(void *, const void *, size_t) = memmove;
void *(*volatile g_memcpy)(void *, const void *, size_t) = memcpy;

constexpr size_t kGuard = 80;

void Fill(std::vector<unsigned char> &buffer, uint32_t seed) {
  for (auto &b : buffer) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<unsigned char>(seed >> 16);
  }
}

// Copies `n` bytes from `from` to `to` (offsets in one buffer) with the
// routine under test and with a reference that reads every source byte
// first; both buffers must be equal afterwards and the return value `to`.
bool CheckOne(bool useMemcpy, size_t from, size_t to, size_t n, size_t size) {
  std::vector<unsigned char> actual(size), expected(size);
  Fill(actual, static_cast<uint32_t>(from * 7919 + to * 31 + n));
  expected = actual;
  const std::vector<unsigned char> source(expected.begin() + from, expected.begin() + from + n);
  for (size_t i = 0; i < n; i++) expected[to + i] = source[i];
  void *result = (useMemcpy ? g_memcpy : g_memmove)(actual.data() + to, actual.data() + from, n);
  if (result != actual.data() + to || actual != expected) {
    std::printf("%s from %zu to %zu length %zu: wrong\n", useMemcpy ? "memcpy" : "memmove", from, to, n);
    return false;
  }
  return true;
}

}  // namespace

int wmain() {
  int failures = 0;
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 300; n++) lengths.push_back(n);
  for (size_t n : {511u, 4096u, 65537u}) lengths.push_back(n);
  for (size_t n : lengths) {
    const size_t size = 2 * n + 4 * kGuard;
    const size_t shifts = n > 300 ? 3 : 17;
    for (size_t a = 0; a < shifts; a++) {
      for (size_t b = 0; b < shifts; b++) {
        // Apart: the source first, then the destination first.
        failures += !CheckOne(false, kGuard + a, kGuard + n + kGuard + b, n, size);
        failures += !CheckOne(true, kGuard + n + kGuard + b, kGuard + a, n, size);
        // Overlapping: destination above and below the source, by a..n.
        const size_t distance = a * (n / 16 + 1) + b;
        if (distance < n) {
          failures += !CheckOne(false, kGuard, kGuard + distance, n, size);
          failures += !CheckOne(false, kGuard + distance, kGuard, n, size);
        }
      }
    }
    if (failures > 20) break;
  }
  std::printf("%d wrong copies\n", failures);
  return failures == 0 ? 0 : 1;
}
