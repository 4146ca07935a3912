/*
 * Comparisons between WStrings, ASCII literals and zero-terminated unit strings. ASCII letters are
 * folded locally, and only units from 128 up reach SystemUpperCase.
 */
#include "common/text_services.h"
#include "platform/text_case.h"

namespace {

unsigned LowerAscii(unsigned c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

WChar UpperUnit(WChar c) {
  if (c < 0x80)
    return (c >= 'a' && c <= 'z') ? (WChar)(c - ('a' - 'A')) : c;
  return SystemUpperCase(c);
}

}  // namespace

bool IsEqualAscii(const WString &s, const char *ascii) {
  UInt32 i = 0;
  for (; ascii[i] != 0; i++)
    if (i >= s.Len() || (unsigned)s[i] != (Byte)ascii[i])
      return false;
  return i == s.Len();
}

bool IsEqualAsciiNoCase(const WString &s, const char *ascii) {
  UInt32 i = 0;
  for (; ascii[i] != 0; i++) {
    if (i >= s.Len())
      return false;
    const unsigned u = (unsigned)s[i];
    const unsigned b = (Byte)ascii[i];
    // Identical units always match. Otherwise only units up to 127 are folded, so "ABC" equals
    // "abc" but non-ASCII units must be identical.
    if (u != b && (u > 127 || LowerAscii(u) != LowerAscii(b)))
      return false;
  }
  return i == s.Len();
}

bool StartsWithAsciiNoCase(const WString &s, const char *ascii) {
  for (UInt32 i = 0; ascii[i] != 0; i++) {
    if (i >= s.Len())
      return false;
    if (LowerAscii((unsigned)s[i]) != LowerAscii((Byte)ascii[i]))
      return false;
  }
  return true;
}

bool IsEqualNoCase(const WChar *a, const WChar *b) {
  for (;; a++, b++) {
    const WChar x = *a, y = *b;
    if (x != y && UpperUnit(x) != UpperUnit(y))
      return false;
    // This is reached only with x equal to y, so true means both strings ended together.
    if (x == 0)
      return true;
  }
}
