/*
 * Checks how CProgressBarModel maps a 64-bit total onto a bar range of at most 32768 by
 * right-shifting. Position updates happen only once progress moves at least one step, and the
 * percent only when its integer value changes.
 */
#include <gtest/gtest.h>

#include "extract/progress_bar_model.h"

namespace {

struct RangeCase {
  UInt64 total;
  int shift;
  UInt32 maximum;
};

// Examples: 100000 >> 2 = 25000 and 32769 >> 1 = 16384. The largest total needs shift 49 to fit. A
// second call with the same total reports no change.
TEST(ProgressBarModel, RangeNeverExceeds32768) {
  const RangeCase cases[] = {
      {100000, 2, 25000}, {32768, 0, 32768}, {32769, 1, 16384}, {1, 0, 1}, {0, 0, 0},
      {~(UInt64)0 - 1, 49, 32767},
  };
  for (const RangeCase &c : cases) {
    CProgressBarModel bar;
    bar.Reset();
    UInt32 maximum = 99;
    ASSERT_TRUE(bar.UpdateRange(c.total, &maximum)) << c.total;
    EXPECT_EQ(bar.Shift, c.shift) << c.total;
    EXPECT_EQ(maximum, c.maximum) << c.total;
    EXPECT_FALSE(bar.UpdateRange(c.total, &maximum));  // same total: no new range
  }
}

// The first update is always reported. 999 is below one step, while a move back or the full total
// is reported.
TEST(ProgressBarModel, PositionMovesInSteps) {
  CProgressBarModel bar;
  bar.Reset();
  UInt32 value;
  bar.UpdateRange(1024 * 1000, &value);  // one step = 1000
  UInt32 position = 0;
  EXPECT_TRUE(bar.UpdatePosition(0, &position));  // first update always
  EXPECT_FALSE(bar.UpdatePosition(999, &position));
  EXPECT_TRUE(bar.UpdatePosition(1000, &position));
  EXPECT_EQ(position, 1000u >> bar.Shift);
  EXPECT_TRUE(bar.UpdatePosition(500, &position));  // going back
  EXPECT_TRUE(bar.UpdatePosition(1024 * 1000, &position));  // done
}

// 425 of 1000 truncates to 42. With a total of 0, 5 counts against 1, giving 500.
TEST(ProgressBarModel, PercentChangesOnlyWithItsIntegerValue) {
  CProgressBarModel bar;
  bar.Reset();
  Int32 percent = -5;
  EXPECT_TRUE(bar.UpdatePercent(0, 1, &percent));  // before any total: 0%
  EXPECT_EQ(percent, 0);
  EXPECT_FALSE(bar.UpdatePercent(0, 1000, &percent));
  EXPECT_FALSE(bar.UpdatePercent(9, 1000, &percent));
  EXPECT_TRUE(bar.UpdatePercent(425, 1000, &percent));
  EXPECT_EQ(percent, 42);
  EXPECT_TRUE(bar.UpdatePercent(5, 0, &percent));  // total 0 counts as 1
  EXPECT_EQ(percent, 500);
}

}  // namespace
