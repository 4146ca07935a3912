// The three memory services coders allocate through. Each is a record whose
// functions take the record itself, so a record can be handed to decode
// engines as "the allocator to use"; all treat size 0 and null as nothing.
//  - PlainAllocator: ordinary heap blocks (small state).
//  - PageAllocator: whole committed read-write pages from the platform's
//    virtual-memory allocator, for large buffers (released to the system at
//    once instead of fragmenting the heap).
//  - AlignedAllocator: heap blocks aligned to 128 bytes, for decoder state
//    that is hot in the cache.
// LzmaAllocatorFor() wraps a record for liblzma, which takes its own
// allocator type; every liblzma allocation of ours goes through one of these.
#pragma once

#include <cstddef>

#include <lzma.h>

namespace NCompress {

struct CAllocatorRecord {
  void *(*Alloc)(const CAllocatorRecord *self, size_t size);
  void (*Free)(const CAllocatorRecord *self, void *address);
};

extern const CAllocatorRecord PlainAllocator;
extern const CAllocatorRecord PageAllocator;
extern const CAllocatorRecord AlignedAllocator;

constexpr size_t kAlignedAllocatorAlignment = 128;

// Direct page allocation for large stream buffers (no record needed).
void *AllocPages(size_t size);
void FreePages(void *address);

// A liblzma allocator that forwards to one of the records above.
const lzma_allocator *LzmaAllocatorFor(const CAllocatorRecord *record);

}  // namespace NCompress
