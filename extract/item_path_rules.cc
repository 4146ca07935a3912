#include "extract/item_path_rules.h"

#include "common/path_parts.h"

namespace {

// Windows trims trailing dots and spaces from path components, so such a
// part may end up as "." or ".." (or nothing) however many dots it has.
bool IsOnlyDotsAndSpaces(const WString &part) {
  if (part.IsEmpty())
    return false;
  for (UInt32 i = 0; i < part.Len(); i++)
    if (part[i] != (WChar)'.' && part[i] != (WChar)' ')
      return false;
  return true;
}

}  // namespace

bool IsConfinedItemPath(const WString &path, const CGrowVector<WString> &parts) {
  if (parts.IsEmpty() || path.IsEmpty())
    return false;
  if (IsPathSeparator(path[0]))
    return false;
  for (UInt32 i = 0; i < path.Len(); i++)
    if (path[i] == (WChar)':')
      return false;
  for (const WString &part : parts)
    if (IsOnlyDotsAndSpaces(part))
      return false;
  return true;
}
