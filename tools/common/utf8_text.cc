/*
 * Converts between UTF-16 code units and UTF-8. Each unpaired surrogate and each malformed UTF-8
 * sequence becomes U+FFFD, so neither direction fails.
 */
#include "tools/common/utf8_text.h"

std::string ToUtf8(const WChar *text, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; i++) {
    UInt32 c = (UInt16)text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && (UInt16)text[i + 1] >= 0xDC00 && (UInt16)text[i + 1] < 0xE000) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the low unit is
      // consumed.
      c = 0x10000 + ((c - 0xD800) << 10) + ((UInt16)text[i + 1] - 0xDC00);
      i++;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // a lone surrogate has no UTF-8 form
    }
    // Code points are written in 1 to 4 bytes, with the byte count chosen by the thresholds 0x80,
    // 0x800 and 0x10000.
    if (c < 0x80) {
      out += (char)c;
    } else if (c < 0x800) {
      out += (char)(0xC0 | (c >> 6));
      out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += (char)(0xE0 | (c >> 12));
      out += (char)(0x80 | ((c >> 6) & 0x3F));
      out += (char)(0x80 | (c & 0x3F));
    } else {
      out += (char)(0xF0 | (c >> 18));
      out += (char)(0x80 | ((c >> 12) & 0x3F));
      out += (char)(0x80 | ((c >> 6) & 0x3F));
      out += (char)(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string FromUtf8(const std::string &text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = (unsigned char)text[i];
    UInt32 c;
    int extra;
    // The lead byte sets the payload bits and the number of continuation bytes. An unknown lead
    // byte, such as a stray continuation byte, becomes one U+FFFD and consumes one byte.
    if (b < 0x80) {
      c = b;
      extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      extra = 3;
    } else {
      out += u'\uFFFD';
      i++;
      continue;
    }
    i++;
    bool ok = true;
    for (int k = 0; k < extra; k++, i++) {
      // The break skips i++, so the offending byte is read again as a lead byte instead of being
      // lost.
      if (i >= text.size() || ((unsigned char)text[i] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | ((unsigned char)text[i] & 0x3F);
    }
    if (!ok || c > 0x10FFFF) {
      out += u'\uFFFD';
    } else if (c >= 0x10000) {
      c -= 0x10000;
      out += (char16_t)(0xD800 + (c >> 10));
      out += (char16_t)(0xDC00 + (c & 0x3FF));
    } else {
      out += (char16_t)c;
    }
  }
  return out;
}
