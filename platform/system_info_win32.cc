/*
 * Counts processors from the process affinity mask, falling back to the system count, and reads
 * memory sizes from GlobalMemoryStatusEx.
 */
#ifdef _WIN32
#include "platform/system_info.h"

UInt32 CountUsableProcessors() {
  DWORD_PTR processMask = 0, systemMask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask) && processMask != 0) {
    UInt32 count = 0;
    // Clearing the lowest set bit each step counts set bits: mask 0b1011 takes three steps.
    for (; processMask != 0; processMask &= processMask - 1)
      count++;
    return count;
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors;
}

bool QueryMemorySize(UInt64 *size) {
  MEMORYSTATUSEX status;
  status.dwLength = sizeof(status);
  if (!GlobalMemoryStatusEx(&status))
    return false;
  *size = status.ullTotalPhys < status.ullTotalVirtual ? status.ullTotalPhys : status.ullTotalVirtual;
  return true;
}
#endif
