#include <gtest/gtest.h>

#include "platform/event_wait.h"

namespace {

struct ThreeEvents {
  CAutoResetEvent autoA, autoB;
  CManualResetEvent manual;
  CEvent *all[3] = {&autoA, &manual, &autoB};
  ThreeEvents() {
    EXPECT_EQ(autoA.Create(), S_OK);
    EXPECT_EQ(manual.Create(), S_OK);
    EXPECT_EQ(autoB.Create(), S_OK);
  }
};

TEST(EventWait, LowestSetEventWinsAndOnlyAutoResetIsCleared) {
  ThreeEvents e;
  e.manual.Set();
  e.autoB.Set();
  UInt32 index = 99;
  ASSERT_EQ(WaitForAnyEvent(e.all, 3, &index), S_OK);
  EXPECT_EQ(index, 1u);  // manual stays set and keeps winning over autoB
  ASSERT_EQ(WaitForAnyEvent(e.all, 3, &index), S_OK);
  EXPECT_EQ(index, 1u);
  e.manual.Reset();
  ASSERT_EQ(WaitForAnyEvent(e.all, 3, &index), S_OK);
  EXPECT_EQ(index, 2u);
  // autoB was cleared by that wait; only autoA now.
  e.autoA.Set();
  ASSERT_EQ(WaitForAnyEvent(e.all, 3, &index), S_OK);
  EXPECT_EQ(index, 0u);
}

TEST(EventWait, RejectsNoEventsAndTooMany) {
  ThreeEvents e;
  UInt32 index = 7;
  EXPECT_EQ(WaitForAnyEvent(e.all, 0, &index), E_INVALIDARG);
  EXPECT_EQ(WaitForAnyEvent(e.all, kMaxWaitEvents + 1, &index), E_INVALIDARG);
}

struct SetLater {
  CEvent *event;
  CManualResetEvent started;
};

UInt32 SetAfterStart(void *param) {
  auto *s = static_cast<SetLater *>(param);
  s->started.Set();
  s->event->Set();
  return 0;
}

TEST(EventWait, BlockedWaitIsReleasedByTheEventSetOnAnotherThread) {
  for (UInt32 which = 0; which < 3; which++) {
    ThreeEvents e;
    SetLater later{e.all[which], {}};
    ASSERT_EQ(later.started.Create(), S_OK);
    CThread thread;
    ASSERT_EQ(thread.Create(SetAfterStart, &later), S_OK);
    UInt32 index = 99;
    ASSERT_EQ(WaitForAnyEvent(e.all, 3, &index), S_OK);
    EXPECT_EQ(index, which);
    EXPECT_EQ(thread.Wait(), S_OK);
  }
}

// Two threads hand a token back and forth, each waiting for its turn or a
// stop event; an auto-reset event set once must release exactly one wait.
struct PingPong {
  CAutoResetEvent ping, pong;
  CManualResetEvent stop;
  int rounds = 0;
};

UInt32 Ponger(void *param) {
  auto *p = static_cast<PingPong *>(param);
  CEvent *events[2] = {&p->ping, &p->stop};
  for (;;) {
    UInt32 index = 0;
    if (WaitForAnyEvent(events, 2, &index) != S_OK || index == 1)
      return 0;
    p->rounds++;
    p->pong.Set();
  }
}

TEST(EventWait, PingPongAcrossThreadsLosesNoWakeUp) {
  PingPong p;
  ASSERT_EQ(p.ping.Create(), S_OK);
  ASSERT_EQ(p.pong.Create(), S_OK);
  ASSERT_EQ(p.stop.Create(), S_OK);
  CThread thread;
  ASSERT_EQ(thread.Create(Ponger, &p), S_OK);
  CEvent *mine[1] = {&p.pong};
  for (int i = 0; i < 2000; i++) {
    p.ping.Set();
    UInt32 index = 9;
    ASSERT_EQ(WaitForAnyEvent(mine, 1, &index), S_OK);
    ASSERT_EQ(index, 0u);
  }
  p.stop.Set();
  EXPECT_EQ(thread.Wait(), S_OK);
  EXPECT_EQ(p.rounds, 2000);
}

// A plain Wait and a several-event wait on one auto-reset event: one Set
// releases exactly one of them.
struct Contenders {
  CAutoResetEvent shared;
  CManualResetEvent released;
};

UInt32 PlainWaiter(void *param) {
  auto *c = static_cast<Contenders *>(param);
  c->shared.Wait();
  c->released.Set();
  return 0;
}

TEST(EventWait, AutoResetEventReleasesOneWaiterPerSet) {
  for (int round = 0; round < 50; round++) {
    Contenders c;
    ASSERT_EQ(c.shared.Create(), S_OK);
    ASSERT_EQ(c.released.Create(), S_OK);
    CThread plain;
    ASSERT_EQ(plain.Create(PlainWaiter, &c), S_OK);
    c.shared.Set();
    CEvent *events[2] = {&c.shared, &c.released};
    UInt32 index = 9;
    ASSERT_EQ(WaitForAnyEvent(events, 2, &index), S_OK);
    if (index == 0) {
      c.shared.Set();  // we took the Set; the plain waiter needs its own
    } else {
      // The plain waiter took it, so the event must be clear again: the
      // lower-placed event would otherwise win this wait.
      ASSERT_EQ(WaitForAnyEvent(events, 2, &index), S_OK);
      EXPECT_EQ(index, 1u);
    }
    EXPECT_EQ(plain.Wait(), S_OK);
  }
}

}  // namespace
