#ifndef _WIN32
#include "platform/event_wait.h"
#include "platform/event_wait_link_posix.h"

HRESULT WaitForAnyEvent(CEvent *const *events, UInt32 count, UInt32 *index) {
  *index = 0;
  if (count == 0 || count > kMaxWaitEvents)
    return E_INVALIDARG;

  CEventWaiter waiter;
  pthread_mutex_init(&waiter.mutex, nullptr);
  pthread_cond_init(&waiter.cond, nullptr);
  waiter.woken = false;
  CEventWaitLink links[kMaxWaitEvents];

  // Link first, then look: a Set that comes after the look finds the link
  // and wakes us, a Set before it is seen by the look.
  for (UInt32 i = 0; i < count; i++) {
    CEvent *event = events[i];
    pthread_mutex_lock(&event->_mutex);
    links[i] = {&waiter, nullptr, event->_waitLinks};
    if (event->_waitLinks)
      event->_waitLinks->prev = &links[i];
    event->_waitLinks = &links[i];
    pthread_mutex_unlock(&event->_mutex);
  }

  bool found = false;
  while (!found) {
    pthread_mutex_lock(&waiter.mutex);
    waiter.woken = false;
    pthread_mutex_unlock(&waiter.mutex);
    for (UInt32 i = 0; i < count && !found; i++) {
      CEvent *event = events[i];
      pthread_mutex_lock(&event->_mutex);
      if (event->_signalled) {
        if (!event->_manualReset)  // the wait it ends clears an auto-reset event
          event->_signalled = false;
        *index = i;
        found = true;
      }
      pthread_mutex_unlock(&event->_mutex);
    }
    if (found)
      break;
    // Another waiter may take an auto-reset event between the wake-up and
    // our look, so we look again after every wake-up.
    pthread_mutex_lock(&waiter.mutex);
    while (!waiter.woken)
      pthread_cond_wait(&waiter.cond, &waiter.mutex);
    pthread_mutex_unlock(&waiter.mutex);
  }

  // Unlinking under each event's mutex guarantees that no Set still holds a
  // pointer to the waiter when it goes out of scope.
  for (UInt32 i = 0; i < count; i++) {
    CEvent *event = events[i];
    pthread_mutex_lock(&event->_mutex);
    CEventWaitLink &link = links[i];
    if (link.prev)
      link.prev->next = link.next;
    else
      event->_waitLinks = link.next;
    if (link.next)
      link.next->prev = link.prev;
    pthread_mutex_unlock(&event->_mutex);
  }
  pthread_cond_destroy(&waiter.cond);
  pthread_mutex_destroy(&waiter.mutex);
  return S_OK;
}
#endif
