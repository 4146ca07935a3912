/*
 * Decimal text and "{0}" substitution over WString.
 */
#include "common/text_services.h"

WString DecimalText(UInt64 value) {
  // 24 units hold the 20 digits of the largest UInt64. Digits come out least significant first and
  // are reversed, so 305 is stored as "503" and written as "305".
  WChar digits[24];
  UInt32 n = 0;
  do {
    digits[n++] = (WChar)('0' + value % 10);
    value /= 10;
  } while (value != 0);
  WString text;
  WChar *out = text.GetBuffer(n);
  for (UInt32 i = 0; i < n; i++)
    out[i] = digits[n - 1 - i];
  text.ReleaseBuffer(n);
  return text;
}

WString DecimalText(UInt32 value) { return DecimalText((UInt64)value); }

WString FormatTemplate(const WString &pattern, const WString &argument) {
  WString result(pattern);
  result.Replace(WString(WTEXT("{0}")), argument);
  return result;
}
