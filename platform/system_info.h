// Facts about the machine that the portable core needs for its defaults.
#pragma once

#include "platform/types.h"

// Number of processors this process may run on: the bits set in the process
// affinity mask, or the system's processor count when that is unavailable.
UInt32 CountUsableProcessors();

// The smaller of total physical and total virtual memory, in bytes; false
// when the system cannot tell (the caller keeps its own default).
bool QueryMemorySize(UInt64 *size);
