// The configuration grammar: key = "value" entries separated by blanks and
// ";" comments. The text is handled as bytes; keys and values are decoded
// from UTF-8 once they have been cut out.
#include "common/text_services.h"
#include "driver/config_block.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Skips blanks and comments; false when the text ends.
bool SkipBlanksAndComments(const BString &text, UInt32 &pos) {
  for (;;) {
    if (pos >= text.Len())
      return false;
    const char c = text[pos];
    if (IsBlank(c)) {
      pos++;
    } else if (c == ';') {
      // A comment runs to the end of its line, and the newline is consumed too; a comment at the
      // end of the text simply ends the text.
      while (pos < text.Len() && text[pos] != '\n')
        pos++;
      if (pos < text.Len())
        pos++;
    } else {
      return true;
    }
  }
}

}  // namespace

bool ParseConfigText(const BString &text, CSfxConfig &config) {
  config.Clear();
  UInt32 pos = 0;
  for (;;) {
    if (!SkipBlanksAndComments(text, pos))
      return true;
    const UInt32 keyStart = pos;
    // The key ends at a blank or at '=', so both k= and k = are accepted; a key that starts with
    // '=' is empty and is rejected.
    while (pos < text.Len() && !IsBlank(text[pos]) && text[pos] != '=')
      pos++;
    if (pos == keyStart)
      return false;
    const BString key(text.Ptr(keyStart), pos - keyStart);
    if (!SkipBlanksAndComments(text, pos) || text[pos] != '=')
      return false;
    pos++;
    if (!SkipBlanksAndComments(text, pos) || text[pos] != '"')
      return false;
    pos++;
    BString value;
    for (;;) {
      if (pos >= text.Len())
        return false;
      const char c = text[pos++];
      if (c == '"')
        break;
      // A backslash as the last byte is kept as itself, and the missing closing quote then fails
      // the parse; an unknown escape such as \x keeps both bytes.
      if (c == '\\' && pos < text.Len()) {
        const char next = text[pos++];
        switch (next) {
          case '"': value += '"'; break;
          case '\\': value += '\\'; break;
          case 'n': value += '\n'; break;
          case 't': value += '\t'; break;
          default:
            value += '\\';
            value += next;
        }
        continue;
      }
      value += c;
    }
    // Example: the text Title = "a\"b" yields the key Title and the value a"b.
    WString wideKey, wideValue;
    if (!DecodeUtf8(key, wideKey) || !DecodeUtf8(value, wideValue))
      return false;
    CConfigPair &pair = config.AddNew();
    pair.key = wideKey;
    pair.value = wideValue;
  }
}

int FindConfigPair(const CSfxConfig &config, const char *name) {
  for (UInt32 i = 0; i < config.Size(); i++)
    if (IsEqualAscii(config[i].key, name))
      return (int)i;
  return -1;
}

WString FindConfigValue(const CSfxConfig &config, const char *name) {
  const int index = FindConfigPair(config, name);
  // A missing key and a key with an empty value both give an empty string.
  return index < 0 ? WString() : config[(UInt32)index].value;
}
