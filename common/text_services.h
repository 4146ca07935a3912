// Comparisons, UTF-8 decoding, decimal text and "{0}" templates.
#pragma once

#include "common/text_string.h"

// Exact: every unit equals the byte and both end together.
bool IsEqualAscii(const WString &s, const char *ascii);
// Units identical, or the unit is at most 127 and equal after mapping A-Z to
// a-z; both end together.
bool IsEqualAsciiNoCase(const WString &s, const char *ascii);
// The string begins with `ascii`, both sides compared with A-Z mapped to a-z.
bool StartsWithAsciiNoCase(const WString &s, const char *ascii);
// Units identical or equal after upper-casing (ASCII letters directly,
// units from 128 up through the system); both end together.
bool IsEqualNoCase(const WChar *a, const WChar *b);

// Decodes UTF-8 bytes into `out` (exactly the needed capacity is allocated);
// returns true when the input was valid. Invalid pieces become U+FFFD.
// Overlong forms and surrogate values are accepted as they are.
bool DecodeUtf8(const BString &bytes, WString &out);

// Decimal digits, most significant first, "0" for zero.
WString DecimalText(UInt32 value);
WString DecimalText(UInt64 value);

// A copy of `pattern` with every "{0}" replaced by `argument`.
WString FormatTemplate(const WString &pattern, const WString &argument);
