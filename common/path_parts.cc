/*
 * Text helpers over WString paths that make no system call: splitting into components, finding the
 * name part and a stream colon, measuring the root of an absolute path, and resolving "." and ".."
 * in place. Both separator characters are accepted everywhere through IsPathSeparator.
 * RootPrefixLength tests the root forms in a fixed order: drive, single separator, "\\.\", "\\?\"
 * with its UNC form, then "\\server\share\". The share helper returns 0 when the root is
 * incomplete. RemoveDotParts keeps an index that always points at a component start and examines
 * that index again after each deletion.
 */
#include "common/path_parts.h"

namespace {

bool IsAsciiLetter(WChar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Position of the first separator at or after `from`, or -1.
int NextSeparator(const WString &path, UInt32 from) {
  for (UInt32 i = from; i < path.Len(); i++)
    if (IsPathSeparator(path[i]))
      return (int)i;
  return -1;
}

// "\\?\" with either separator.
bool HasSuperPrefix(const WString &path) {
  return path.Len() >= 4 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]) && path[2] == '?' &&
         IsPathSeparator(path[3]);
}

// Length of "server\share\" starting at `start`, or 0 when the share is not
// followed by a separator.
UInt32 ServerShareLength(const WString &path, UInt32 start) {
  const int serverEnd = NextSeparator(path, start);
  if (serverEnd < 0)
    return 0;
  const int shareEnd = NextSeparator(path, (UInt32)serverEnd + 1);
  if (shareEnd < 0)
    return 0;
  // Example "\\srv\sh\x" with start 2: serverEnd is 5 and shareEnd is 8, so the result is 8 + 1 -
  // 2 = 7, the length of "srv\sh\".
  return (UInt32)shareEnd + 1 - start;
}

bool IsUncAfterSuper(const WString &path) {
  if (path.Len() < 8)
    return false;
  // Only ASCII lower-case letters are shifted, so "unc" and "UNC" both match.
  const auto upper = [](WChar c) { return (c >= 'a' && c <= 'z') ? (WChar)(c - 32) : c; };
  return upper(path[4]) == 'U' && upper(path[5]) == 'N' && upper(path[6]) == 'C' && IsPathSeparator(path[7]);
}

}  // namespace

void EnsureTrailingSeparator(WString &path) {
  if (!path.IsEmpty() && !IsPathSeparator(path.Back()))
    path += (WChar)'\\';
}

WString PathNamePart(const WString &path) {
  const int sep = path.FindLastSeparator();
  // With no separator sep is -1 and the whole text is copied. For "a\b.txt", sep is 1 and the 5
  // units from index 2 are taken.
  return WString(path.Ptr(sep + 1), path.Len() - (UInt32)(sep + 1));
}

void SplitPathParts(const WString &path, CGrowVector<WString> &parts) {
  parts.Clear();
  if (path.IsEmpty())
    return;
  UInt32 start = 0;
  // i runs up to Len inclusive so the last part is always emitted. "a\" gives "a" and "".
  for (UInt32 i = 0; i <= path.Len(); i++) {
    if (i == path.Len() || IsPathSeparator(path[i])) {
      parts.Add(WString(path.Ptr(start), i - start));
      start = i + 1;
    }
  }
}

int FindAltStreamColon(const WString &path) {
  UInt32 i = 0;
  // Skipping "X:" keeps a drive colon from being taken for a stream colon.
  if (path.Len() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':')
    i = 2;
  int colon = -1;
  for (; i < path.Len(); i++) {
    // A separator resets the result, so only a colon in the last component counts, and "colon < 0"
    // keeps the first one. For "C:dir\f:s:t" the result is 7.
    if (IsPathSeparator(path[i]))
      colon = -1;
    else if (path[i] == ':' && colon < 0)
      colon = (int)i;
  }
  return colon;
}

UInt32 RootPrefixLength(const WString &path) {
  const UInt32 n = path.Len();
  // Without a leading separator only "X:\" is a root. "C:x" is relative and gives 0.
  if (n == 0 || !IsPathSeparator(path[0])) {
    if (n >= 3 && IsAsciiLetter(path[0]) && path[1] == ':' && IsPathSeparator(path[2]))
      return 3;
    return 0;
  }
  if (n < 2 || !IsPathSeparator(path[1]))
    return 1;
  if (n >= 4 && path[2] == '.' && IsPathSeparator(path[3]))
    return 4;
  if (HasSuperPrefix(path)) {
    if (IsUncAfterSuper(path)) {
      const UInt32 share = ServerShareLength(path, 8);
      return share == 0 ? 0 : 8 + share;
    }
    const int sep = NextSeparator(path, 4);
    // Example "\\?\C:\x": the separator after index 4 is at 6, so the result is (6 - 4) + 5 = 7,
    // the length of "\\?\C:\".
    return sep < 0 ? 0 : (UInt32)(sep - 4) + 5;
  }
  const UInt32 share = ServerShareLength(path, 2);
  return share == 0 ? 0 : 2 + share;
}

bool HasDotParts(const WString &path) {
  UInt32 start = 0;
  for (UInt32 i = 0; i <= path.Len(); i++) {
    if (i == path.Len() || IsPathSeparator(path[i])) {
      const UInt32 n = i - start;
      if ((n == 1 && path[start] == '.') || (n == 2 && path[start] == '.' && path[start + 1] == '.'))
        return true;
      start = i + 1;
    }
  }
  return false;
}

bool RemoveDotParts(WString &path) {
  // Example "a\.\b": at i = 2 the "." and the separator in front of it are deleted, leaving "a\b".
  // i stays 2 and then reads "b".
  UInt32 i = 0;  // always the start of a component
  while (i < path.Len()) {
    UInt32 end = i;
    while (end < path.Len() && !IsPathSeparator(path[end]))
      end++;
    const UInt32 n = end - i;
    const bool atEnd = end == path.Len();
    if (n == 1 && path[i] == '.') {
      // "." goes with the separator in front of it, or at the very start
      // with the one behind it.
      if (i == 0)
        path.Delete(0, atEnd ? 1 : 2);
      else
        path.Delete(i - 1, 2);
      continue;
    }
    if (n == 2 && path[i] == '.' && path[i + 1] == '.') {
      // Something other than separators must stand in front of "..".
      UInt32 k = i;
      bool hasName = false;
      for (UInt32 j = 0; j < i; j++)
        if (!IsPathSeparator(path[j]))
          hasName = true;
      // A ".." with only separators in front, as in "..\x" or "\..", cannot be resolved.
      if (!hasName)
        return false;
      // k: start of the previous component (i - 1 is its separator).
      k = i - 1;
      // Walks k back to the first unit of the component in front of "..", stopping at the start of
      // the text or just after a separator.
      while (k != 0 && !IsPathSeparator(path[k - 1]))
        k--;
      if (k == 0) {
        // Example "a\..\b": k reaches 0, the 5 units "a\..\" are deleted, and scanning restarts at
        // 0 on "b".
        path.Delete(0, atEnd ? end : end + 1);
        i = 0;
      } else {
        // Example "x\a\..\b": k is 2, and the 4 units "\a\.." starting at index 1 are deleted.
        // This leaves "x\b" with i on "b".
        path.Delete(k - 1, end - (k - 1));
        i = k;
      }
      continue;
    }
    // Steps over the separator. After a trailing separator i passes Len and the loop ends.
    i = end + 1;
  }
  return true;
}
