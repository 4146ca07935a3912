// Merging the results of the coders of one graph into one result. A coder
// that fails ends its pipe ends, which makes its neighbours fail too (short
// data, cut writes); the order below lets the real cause win over the
// failures it provokes: a user abort, then lack of memory, then any
// specific error, then a data error, then a plain failure.
#pragma once

#include "platform/types.h"

// S_OK when every result is S_OK or S_WRITE_CUT.
HRESULT MergeCoderResults(const HRESULT *results, UInt32 count);
