// Path text rules of the file-system layer that need no system call: both
// "\" and "/" are separators wherever a path is inspected; where a separator
// is added it is "\". Paths are handed to the system unchanged otherwise (no
// long-path prefix is added here).
#pragma once

#include "common/text_string.h"
#include "common/vectors.h"

inline bool IsPathSeparator(WChar c) { return c == (WChar)'\\' || c == (WChar)'/'; }

// Appends "\" unless the text is empty or already ends in a separator.
void EnsureTrailingSeparator(WString &path);

// The text after the last separator (the whole text when there is none).
WString PathNamePart(const WString &path);

// Clears `parts`, then splits at every separator; empty parts (between
// adjacent separators, after a trailing one) are kept. "" gives no parts.
void SplitPathParts(const WString &path, CGrowVector<WString> &parts);

// Position of the first colon in the last path component, or -1. A leading
// drive letter and colon never count.
int FindAltStreamColon(const WString &path);

// Length of the root of an absolute path (drive, share, "\\?\" and device
// forms), 0 for a relative path or an incomplete share root.
UInt32 RootPrefixLength(const WString &path);

// Resolves "." and ".." components in place, left to right. False when a
// ".." has nothing left of it to remove (the text is then unspecified).
bool RemoveDotParts(WString &path);

// True when some component of the text is "." or "..".
bool HasDotParts(const WString &path);
