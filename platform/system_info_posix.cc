#ifndef _WIN32
#include <sched.h>
#include <unistd.h>

#include "platform/system_info.h"

UInt32 CountUsableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0)
      return (UInt32)count;
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? (UInt32)online : 1;
}

bool QueryMemorySize(UInt64 *size) {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0)
    return false;
  // A 64-bit process has far more address space than physical memory, so
  // the physical size is the smaller of the two here.
  *size = (UInt64)pages * (UInt64)pageSize;
  return true;
}
#endif
