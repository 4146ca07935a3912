/*
 * Checks the platform layer: growth and deletion order of the project's vector containers,
 * conversion of system error numbers to HRESULT, two threads sharing events and a critical
 * section, page allocation alignment, and basic machine queries. Each test stands alone. The
 * threading test depends on the auto-reset event releasing one worker per Set and on the
 * manual-reset event staying signalled.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/vectors.h"
#include "platform/memory.h"
#include "platform/system_info.h"
#include "platform/threads.h"

namespace {

// Each growth adds a quarter plus one: 0→1, 1→2, 2→3, 3→4, 4→6, 6→8, 8→11, so ten Adds see seven
// distinct capacities.
TEST(Vectors, GrowByAQuarterPlusOne) {
  CGrowVector<int> v;
  std::vector<UInt32> caps;
  for (int i = 0; i < 10; i++) {
    v.Add(i);
    if (caps.empty() || caps.back() != v.Capacity())
      caps.push_back(v.Capacity());
  }
  EXPECT_EQ(caps, (std::vector<UInt32>{1, 2, 3, 4, 6, 8, 11}));
  EXPECT_EQ(v[9], 9);
}

TEST(Vectors, PtrVectorDeletesFromLastToFirst) {
  // Static because a local struct's destructor cannot reach the test's automatic variables.
  static std::vector<int> order;
  struct Item {
    int id;
    ~Item() { order.push_back(id); }
  };
  {
    CPtrVector<Item> items;
    for (int i = 0; i < 3; i++)
      items.Add(new Item{i});
  }
  EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
}

TEST(Platform, ResultFromSystemError) {
  // Zero has no error to map and becomes E_FAIL. Other values get the 0x8007 prefix and keep only
  // their low 16 bits, so 0x12345 becomes 0x80072345.
  EXPECT_EQ(HResultFromSystemError(0), E_FAIL);
  EXPECT_EQ(HResultFromSystemError(5), (HRESULT)0x80070005);
  EXPECT_EQ(HResultFromSystemError(0x12345), (HRESULT)0x80072345);
}

struct Shared {
  CAutoResetEvent go;
  CManualResetEvent done;
  CCriticalSection lock;
  int counter = 0;
};

UInt32 Worker(void *param) {
  auto *s = static_cast<Shared *>(param);
  s->go.Wait();
  for (int i = 0; i < 1000; i++) {
    CCriticalSectionLock hold(s->lock);
    s->counter++;
  }
  s->done.Set();
  return 0;
}

TEST(Platform, ThreadsEventsAndLocks) {
  Shared s;
  ASSERT_EQ(s.go.Create(), S_OK);
  ASSERT_EQ(s.done.Create(), S_OK);
  CThread a, b;
  ASSERT_EQ(a.Create(Worker, &s), S_OK);
  ASSERT_EQ(b.Create(Worker, &s), S_OK);
  s.go.Set();  // auto-reset: releases one waiter
  s.done.Wait();
  // Releases the worker still blocked on go. Without it, b.Wait below would never return.
  s.go.Set();
  EXPECT_EQ(a.Wait(), S_OK);
  EXPECT_EQ(b.Wait(), S_OK);
  // The lock serialises both workers, so their 1000 increments each must add up exactly.
  EXPECT_EQ(s.counter, 2000);
}

TEST(Platform, PageAllocationAndMachineFacts) {
  void *block = PageAlloc(100000);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 4096, 0u);
  std::memset(block, 1, 100000);
  PageFree(block);
  // Freeing null must be accepted.
  PageFree(nullptr);
  EXPECT_GE(CountUsableProcessors(), 1u);
  UInt64 memory = 0;
  EXPECT_TRUE(QueryMemorySize(&memory));
  EXPECT_GT(memory, 0u);
}

}  // namespace
