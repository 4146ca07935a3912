/*
 * Decides whether an item path may go into an installer, and gives the form the stub reports it
 * in. CheckItemName splits a name at either separator and tests each part in turn, returning the
 * first reason it finds. The helpers fold ASCII case for the device-name test and make parts
 * printable for error texts. ReportedItemName only swaps separators and checks nothing, so callers
 * check a name first.
 */
#include "tools/packer/item_names.h"

#include <vector>

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? (char16_t)(c - 32) : c; }

// CON, PRN, AUX, NUL, COM1-9, LPT1-9 name devices whatever extension
// follows and whatever blanks stand before the dot.
bool IsDeviceName(const std::u16string &part) {
  // The base ends at the first dot and loses its trailing blanks, so "con .txt" and "Com1.log"
  // reduce to "CON" and "COM1" and count as devices, while "COM0" and "COM10" do not.
  size_t end = part.find(u'.');
  if (end == std::u16string::npos)
    end = part.size();
  while (end > 0 && part[end - 1] == u' ')
    end--;
  std::u16string base;
  for (size_t i = 0; i < end; i++)
    base += Upper(part[i]);
  static const char16_t *const kPlain[] = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
  for (const char16_t *d : kPlain)
    if (base == d)
      return true;
  if (base.size() == 4 && (base.compare(0, 3, u"COM") == 0 || base.compare(0, 3, u"LPT") == 0)) {
    const char16_t n = base[3];
    // Windows also treats the superscript digits 1-3 as device numbers.
    return (n >= u'1' && n <= u'9') || n == 0xB9 || n == 0xB2 || n == 0xB3;
  }
  return false;
}

// Any unit outside printable ASCII appears as '?', so error texts stay plain ASCII.
std::string Quoted(const std::u16string &part) {
  std::string s = "\"";
  for (char16_t c : part)
    s += (c < 128 && c >= 32) ? (char)c : '?';
  return s + "\"";
}

}  // namespace

bool CheckItemName(const std::u16string &name, std::string *reason) {
  if (name.empty()) {
    *reason = "an empty name";
    return false;
  }
  if (IsSeparator(name[0])) {
    *reason = "an absolute path";
    return false;
  }
  // The parts start with one empty entry, so "a//b" and "a/" each yield an empty part, which the
  // loop below refuses.
  std::vector<std::u16string> parts(1);
  for (char16_t c : name) {
    if (IsSeparator(c))
      parts.emplace_back();
    else
      parts.back() += c;
  }
  for (const std::u16string &part : parts) {
    if (part.empty()) {
      *reason = "an empty path part (doubled or trailing separator)";
      return false;
    }
    if (part == u"." || part == u"..") {
      *reason = "a \".\" or \"..\" part";
      return false;
    }
    for (char16_t c : part) {
      if (c < 32 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*') {
        *reason = c == u':' ? "a colon (drive or alternate stream) in " + Quoted(part)
                            : "a character Windows forbids in " + Quoted(part);
        return false;
      }
    }
    if (part.back() == u'.' || part.back() == u' ') {
      *reason = "a trailing dot or space in " + Quoted(part) + " (Windows drops them)";
      return false;
    }
    if (IsDeviceName(part)) {
      *reason = "a reserved device name " + Quoted(part);
      return false;
    }
  }
  return true;
}

// Backslashes already present stay as they are, so "a/b\c" becomes "a\b\c".
std::u16string ReportedItemName(const std::u16string &name) {
  std::u16string reported = name;
  for (char16_t &c : reported)
    if (c == u'/')
      c = u'\\';
  return reported;
}
