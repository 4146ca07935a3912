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

WChar UpperAscii(WChar c) { return (c >= (WChar)'a' && c <= (WChar)'z') ? (WChar)(c - 32) : c; }

bool BaseIs(const WString &part, UInt32 length, const char *name) {
  UInt32 i = 0;
  for (; name[i]; i++)
    if (i >= length || UpperAscii(part[i]) != (WChar)name[i])
      return false;
  return i == length;
}

// The system opens a device, not a file, for a part whose name before the
// first dot (blanks before the dot trimmed) is CON, PRN, AUX, NUL,
// CONIN$, CONOUT$, or COM or LPT with a digit 1-9 (superscript 1-3 count
// too), in any letter case and whatever follows the dot. Writing an item
// there would send its bytes to that device.
bool IsDeviceName(const WString &part) {
  UInt32 length = 0;
  while (length < part.Len() && part[length] != (WChar)'.')
    length++;
  while (length > 0 && part[length - 1] == (WChar)' ')
    length--;
  for (const char *name : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (BaseIs(part, length, name))
      return true;
  if (length != 4 || !(BaseIs(part, 3, "COM") || BaseIs(part, 3, "LPT")))
    return false;
  const WChar n = part[3];
  return (n >= (WChar)'1' && n <= (WChar)'9') || n == (WChar)0xB9 || n == (WChar)0xB2 || n == (WChar)0xB3;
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
    if (IsOnlyDotsAndSpaces(part) || IsDeviceName(part))
      return false;
  return true;
}
