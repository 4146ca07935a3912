/*
 * Gives the three allocator records their functions and wraps each record in a liblzma allocator.
 * The record functions ignore the record they are passed. Each liblzma wrapper stores its record
 * as the opaque pointer, checks count times size for overflow, and forwards to that record.
 * LzmaAllocatorFor picks the wrapper by the record's address and falls back to the plain one.
 */
#include "compress/allocators.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

#include "platform/memory.h"

namespace NCompress {
namespace {

void *PlainAlloc(const CAllocatorRecord *, size_t size) {
  return size == 0 ? nullptr : std::malloc(size);
}
void PlainFree(const CAllocatorRecord *, void *address) { std::free(address); }

void *PagesAlloc(const CAllocatorRecord *, size_t size) { return AllocPages(size); }
void PagesFree(const CAllocatorRecord *, void *address) { FreePages(address); }

// The heap block is over-allocated by the alignment; the pointer the heap gave
// us is stored just below the aligned start so Free can find it.
void *AlignedAlloc(const CAllocatorRecord *, size_t size) {
  if (size == 0) return nullptr;
  // The extra space covers the saved raw pointer plus the worst-case rounding. For example, with
  // 8-byte pointers and malloc returning 0x1008, start becomes 0x1010 and rounds up to 0x1080. The
  // raw pointer is then stored at 0x1078.
  const size_t extra = kAlignedAllocatorAlignment + sizeof(void *);
  if (size > std::numeric_limits<size_t>::max() - extra) return nullptr;
  void *raw = std::malloc(size + extra);
  if (raw == nullptr) return nullptr;
  uintptr_t start = reinterpret_cast<uintptr_t>(raw) + sizeof(void *);
  start = (start + kAlignedAllocatorAlignment - 1) & ~uintptr_t(kAlignedAllocatorAlignment - 1);
  reinterpret_cast<void **>(start)[-1] = raw;
  return reinterpret_cast<void *>(start);
}
void AlignedFree(const CAllocatorRecord *, void *address) {
  // This reads the raw pointer that AlignedAlloc stored just below the aligned start, so it only
  // works on addresses that AlignedAlloc returned.
  if (address != nullptr) std::free(static_cast<void **>(address)[-1]);
}

void *LzmaAlloc(void *opaque, size_t count, size_t size) {
  const auto *record = static_cast<const CAllocatorRecord *>(opaque);
  // This rejects products that would wrap size_t. A size of 0 skips the check and asks the record
  // for 0 bytes, which gives null.
  if (size != 0 && count > std::numeric_limits<size_t>::max() / size) return nullptr;
  return record->Alloc(record, count * size);
}
void LzmaFree(void *opaque, void *address) {
  const auto *record = static_cast<const CAllocatorRecord *>(opaque);
  record->Free(record, address);
}

// liblzma's opaque field is a non-const void pointer, so the const record is cast to fit it.
// LzmaAlloc and LzmaFree cast it back.
const lzma_allocator kLzmaPlain = {LzmaAlloc, LzmaFree, const_cast<CAllocatorRecord *>(&PlainAllocator)};
const lzma_allocator kLzmaPage = {LzmaAlloc, LzmaFree, const_cast<CAllocatorRecord *>(&PageAllocator)};
const lzma_allocator kLzmaAligned = {LzmaAlloc, LzmaFree, const_cast<CAllocatorRecord *>(&AlignedAllocator)};

}  // namespace

const CAllocatorRecord PlainAllocator = {PlainAlloc, PlainFree};
const CAllocatorRecord PageAllocator = {PagesAlloc, PagesFree};
const CAllocatorRecord AlignedAllocator = {AlignedAlloc, AlignedFree};

void *AllocPages(size_t size) { return size == 0 ? nullptr : ::PageAlloc(size); }
void FreePages(void *address) { ::PageFree(address); }

// Records are matched by address, so any record other than these three gets the plain-heap
// wrapper.
const lzma_allocator *LzmaAllocatorFor(const CAllocatorRecord *record) {
  if (record == &PageAllocator) return &kLzmaPage;
  if (record == &AlignedAllocator) return &kLzmaAligned;
  return &kLzmaPlain;
}

}  // namespace NCompress
