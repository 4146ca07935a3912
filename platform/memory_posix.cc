/*
 * Rounds each request up to whole pages and allocates it page-aligned; a rounding that wraps past
 * the top of size_t gives null.
 */
#ifndef _WIN32
#include <unistd.h>

#include <cstdlib>

#include "platform/memory.h"

void *PageAlloc(std::size_t size) {
  static const std::size_t page = (std::size_t)sysconf(_SC_PAGESIZE);
  if (size == 0)
    size = 1;
  // With 4096-byte pages, 5000 becomes 8192; a zero request, raised to 1, becomes one page.
  const std::size_t rounded = (size + page - 1) / page * page;
  if (rounded < size)
    return nullptr;
  void *block = nullptr;
  if (posix_memalign(&block, page, rounded) != 0)
    return nullptr;
  return block;
}

void PageFree(void *block) { std::free(block); }
#endif
