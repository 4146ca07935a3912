// Property ids in which archive handlers describe their items and their
// archive (as PROPVARIANT values), and the bits of the error-flags property.
// The numbers are part of the handler interface: the extract callback, the
// open layer and the handler must agree on them.
#pragma once

#include "platform/types.h"

enum : UInt32 {
  kItemPropPath = 3,
  kItemPropName = 4,
  kItemPropIsDir = 6,
  kItemPropSize = 7,
  kItemPropPackSize = 8,
  kItemPropAttrib = 9,
  kItemPropCTime = 10,
  kItemPropATime = 11,
  kItemPropMTime = 12,
  kItemPropEncrypted = 15,
  kItemPropCrc = 19,
  kItemPropIsAnti = 21,
  kItemPropStartPos = 29,
};

enum : UInt32 {
  kArcPropOffset = 36,
  kArcPropPhysicalSize = 44,
  // Asked for after an open; no handler of this program answers it.
  kArcPropMainSubfile = 45,
  kArcPropErrorText = 55,
  kArcPropErrorFlags = 71,
  kArcPropWarningFlags = 72,
  kArcPropWarningText = 73,
  kArcPropHasDefects = 93,
};

// Bits of kArcPropErrorFlags (and of kArcPropWarningFlags).
enum : UInt32 {
  kErrorFlagNotArchive = 0x1,  // the handler found no archive of its format
  kErrorFlagHeaderError = 0x2,
  kErrorFlagUnexpectedEnd = 0x20,
  kErrorFlagUnsupportedFeature = 0x100,
};
