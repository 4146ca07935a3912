/*
 * Allocates and frees whole-page blocks: committed read-write virtual memory on Windows,
 * page-aligned aligned_alloc elsewhere.
 */
#include "compress/page_memory.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace NCompress {

#ifdef _WIN32
void *PageMemoryAlloc(size_t size) {
  return VirtualAlloc(nullptr, size, MEM_COMMIT, PAGE_READWRITE);
}
void PageMemoryFree(void *address) { VirtualFree(address, 0, MEM_RELEASE); }
#else
// POSIX: page-aligned heap blocks; free() needs no size, like VirtualFree.
constexpr size_t kPage = 4096;
void *PageMemoryAlloc(size_t size) {
  if (size > static_cast<size_t>(-1) - kPage) return nullptr;
  // The size is rounded up to a multiple of kPage, as aligned_alloc requires; for example, 5000
  // becomes 8192.
  return std::aligned_alloc(kPage, (size + kPage - 1) & ~(kPage - 1));
}
void PageMemoryFree(void *address) { std::free(address); }
#endif

}  // namespace NCompress
