/*
 * Hands the whole set to WaitForMultipleObjects with wait-all off and no timeout, which reports
 * the lowest signalled position.
 */
#ifdef _WIN32
#include "platform/event_wait.h"

HRESULT WaitForAnyEvent(CEvent *const *events, UInt32 count, UInt32 *index) {
  *index = 0;
  if (count == 0 || count > kMaxWaitEvents)
    return E_INVALIDARG;
  HANDLE handles[kMaxWaitEvents];
  for (UInt32 i = 0; i < count; i++)
    handles[i] = events[i]->Handle();
  const DWORD outcome = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
  // A failed wait leaves *index at 0 and returns the system error.
  if (outcome == WAIT_FAILED)
    return LastSystemErrorResult();
  if (outcome >= WAIT_OBJECT_0 + count)  // abandoned or timed out: not an event outcome
    return E_FAIL;
  *index = outcome - WAIT_OBJECT_0;
  return S_OK;
}
#endif
