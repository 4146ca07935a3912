// Waiting for the first of several events, as a pipe writer does when it
// waits either for its reader to take the data or for the reader to go away.
#pragma once

#include "platform/threads.h"

// The most events one wait can watch: the Win32 limit, kept on every
// platform so that code behaves the same on both builds.
constexpr UInt32 kMaxWaitEvents = 64;

// Blocks until one of `events` is set and stores its position in *index.
// When several are set, the lowest position wins; an auto-reset event that
// ends the wait is cleared by it, the others stay as they are.
// count 0 or above kMaxWaitEvents gives E_INVALIDARG.
HRESULT WaitForAnyEvent(CEvent *const *events, UInt32 count, UInt32 *index);
