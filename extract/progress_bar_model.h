// What the progress window shows for a total and a completed value: the
// bar's range and position (values shifted right so that the bar's maximum
// never exceeds 32,768) and the percentage. Kept free of window calls so the
// rules can be tested on their own.
#pragma once

#include "platform/types.h"

class CProgressBarModel {
 public:
  static constexpr UInt64 kNone = ~(UInt64)0;

  void Reset() {
    RangeTotal = kNone;
    LastPercent = -1;
  }

  // A new total sets a new range: returns true and the maximum to send.
  bool UpdateRange(UInt64 total, UInt32 *maximum);
  // Returns true and the position to send when the bar should move.
  bool UpdatePosition(UInt64 completed, UInt32 *position);
  // Returns true and the percentage when it differs from the last shown.
  bool UpdatePercent(UInt64 completed, UInt64 total, Int32 *percent);

  int Shift = 0;
  UInt64 LastPosition = kNone;
  UInt64 RangeTotal = kNone;
  Int32 LastPercent = -1;
};
