// The POSIX side of WaitForAnyEvent: a thread that waits for several events
// hangs one link into each event's list; CEvent::Set wakes every waiter
// linked to it. Lock order: an event's mutex, then a waiter's mutex.
#pragma once
#ifndef _WIN32
#include <pthread.h>

struct CEventWaiter {
  pthread_mutex_t mutex;
  pthread_cond_t cond;
  bool woken;  // some linked event was set since the waiter last looked
};

struct CEventWaitLink {
  CEventWaiter *waiter;
  CEventWaitLink *prev;
  CEventWaitLink *next;
};

// Called by Set with the event's mutex held.
inline void WakeLinkedWaiters(CEventWaitLink *link) {
  for (; link; link = link->next) {
    pthread_mutex_lock(&link->waiter->mutex);
    link->waiter->woken = true;
    pthread_cond_signal(&link->waiter->cond);
    pthread_mutex_unlock(&link->waiter->mutex);
  }
}
#endif
