// Which item paths an archive may use: every item must land inside the
// output folder. The paths come from the archive, which is input like any
// other file, so a path that could name something outside the folder is
// refused before anything is created or deleted.
#pragma once

#include "common/text_string.h"
#include "common/vectors.h"

// `parts` are the item path split at every separator (SplitPathParts).
// Refused: no parts at all; a leading separator (root-relative and UNC
// forms); a colon anywhere (drive forms such as "C:x" and alternate data
// streams); a part made only of dots and spaces ("..", and the forms such as
// ".. " or "..." that the system trims to it); a part that names a device
// (CON, NUL, COM1, "nul.txt", ...: the system would open the device, not a
// file in the folder). Empty parts between two separators are kept, as the
// system collapses them inside the folder.
bool IsConfinedItemPath(const WString &path, const CGrowVector<WString> &parts);
