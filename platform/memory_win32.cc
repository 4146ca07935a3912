/*
 * Zero-byte requests ask for one byte, which the system rounds up to a page.
 */
#ifdef _WIN32
#include "platform/memory.h"
#include "platform/types.h"

void *PageAlloc(std::size_t size) {
  return VirtualAlloc(nullptr, size == 0 ? 1 : size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void PageFree(void *block) {
  if (block)
    VirtualFree(block, 0, MEM_RELEASE);
}
#endif
