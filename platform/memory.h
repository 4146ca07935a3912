// Page-granular allocation for large coder buffers: VirtualAlloc on Windows
// (committed, read-write), page-aligned heap blocks elsewhere. Both return
// null on failure; PageFree accepts null.
#pragma once

#include <cstddef>

void *PageAlloc(std::size_t size);
void PageFree(void *block);
