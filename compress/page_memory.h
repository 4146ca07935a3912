// Whole-page allocation from the system (temporary home until the platform
// layer provides it): VirtualAlloc/VirtualFree on Windows.
#pragma once

#include <cstddef>

namespace NCompress {
void *PageMemoryAlloc(size_t size);
void PageMemoryFree(void *address);
}  // namespace NCompress
