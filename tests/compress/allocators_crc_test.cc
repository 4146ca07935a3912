// The three allocators (alignment, size 0 and null) and CRC-32.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "compress/allocators.h"
#include "compress/crc32.h"

namespace {

using namespace NCompress;

// Size 0 must give null, and Free must accept null. Every nonzero size must be aligned for its
// allocator: max_align_t for the plain one, 4096 for pages, and kAlignedAllocatorAlignment for the
// aligned one.
TEST(Allocators, AlignmentAndEmptyRequests) {
  struct {
    const CAllocatorRecord *Record;
    uintptr_t Alignment;
  } const cases[] = {{&PlainAllocator, alignof(std::max_align_t)},
                     {&PageAllocator, 4096},
                     {&AlignedAllocator, kAlignedAllocatorAlignment}};
  for (const auto &c : cases) {
    EXPECT_EQ(c.Record->Alloc(c.Record, 0), nullptr);
    c.Record->Free(c.Record, nullptr);
    for (size_t size : {size_t(1), size_t(127), size_t(4097), size_t(1) << 20}) {
      auto *p = static_cast<uint8_t *>(c.Record->Alloc(c.Record, size));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.Alignment, 0u) << size;
      std::memset(p, 0xA5, size);  // the whole block is usable
      c.Record->Free(c.Record, p);
    }
  }
}

TEST(Allocators, LiblzmaAllocatorForwards) {
  // Wraps the aligned allocator record as liblzma's lzma_allocator. Its alloc takes a count and an
  // element size, and the result must keep the record's alignment.
  const lzma_allocator *a = LzmaAllocatorFor(&AlignedAllocator);
  void *p = a->alloc(a->opaque, 3, 100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kAlignedAllocatorAlignment, 0u);
  a->free(a->opaque, p);
  EXPECT_EQ(a->alloc(a->opaque, SIZE_MAX / 2, 4), nullptr);  // count * size overflows
}

TEST(Crc32, KnownValuesAndPieces) {
  struct {
    const char *Text;
    uint32_t Crc;
  } const cases[] = {{"", 0}, {"a", 0xE8B7BE43}, {"123456789", 0xCBF43926},
                     {"The quick brown fox jumps over the lazy dog", 0x414FA339}};
  // Generated once, before any CRC calculation in this test.
  Crc32GenerateTable();
  for (const auto &c : cases) {
    const size_t n = std::strlen(c.Text);
    // The empty input gives 0, and "123456789" gives the standard CRC-32 check value 0xCBF43926.
    EXPECT_EQ(Crc32Calc(c.Text, n), c.Crc) << c.Text;
    const size_t half = n / 2;
    // Continuing from one half's result over the other half, starting from 0, must equal the
    // one-shot value. For example, "123456789" splits into 4 and 5 bytes.
    EXPECT_EQ(Crc32Update(Crc32Update(0, c.Text, half), c.Text + half, n - half), c.Crc) << c.Text;
  }
}

}  // namespace
