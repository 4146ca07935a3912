#include "extract/progress_bar_model.h"

bool CProgressBarModel::UpdateRange(UInt64 total, UInt32 *maximum) {
  if (total == RangeTotal)
    return false;
  RangeTotal = total;
  LastPosition = kNone;
  Shift = 0;
  while ((total >> Shift) > 0x8000)
    Shift++;
  *maximum = (UInt32)(total >> Shift);
  return true;
}

bool CProgressBarModel::UpdatePosition(UInt64 completed, UInt32 *position) {
  // Move when done, when going back (the first update: last is "none"), or
  // after at least 1/1024 of the total, so the bar is not redrawn for
  // every tiny step.
  const bool move = completed >= RangeTotal || completed <= LastPosition ||
                    completed - LastPosition >= (RangeTotal >> 10);
  if (!move)
    return false;
  *position = (UInt32)(completed >> Shift);
  LastPosition = completed;
  return true;
}

bool CProgressBarModel::UpdatePercent(UInt64 completed, UInt64 total, Int32 *percent) {
  if (total == 0)
    total = 1;
  const Int32 now = (Int32)(completed * 100 / total);
  if (now == LastPercent)
    return false;
  LastPercent = now;
  *percent = now;
  return true;
}
