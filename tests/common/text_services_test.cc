/*
 * Tests the text helpers: UTF-8 decoding into UTF-16 units with a validity flag, decimal
 * formatting of unsigned integers, single-placeholder template substitution, and exact,
 * case-insensitive and prefix comparisons against ASCII. The UTF-8 cases run through a
 * parameterized fixture and list the exact units expected, so the tests pin down where replacement
 * units appear, not only whether the input counts as valid.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/text_services.h"

namespace {

// Widens an ASCII literal, byte for byte, into a WString.
WString W(const char *ascii) { return WString::FromBytes(ascii); }

struct Utf8Case {
  std::vector<unsigned> bytes;
  std::vector<unsigned> units;
  bool valid;
};

class Utf8Decode : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decode, GivesUnitsAndValidity) {
  const Utf8Case &c = GetParam();
  BString in;
  // Bytes are kept as unsigned in the table so values above 127 can be written, then narrowed to
  // char one at a time.
  for (unsigned b : c.bytes)
    in += (char)b;
  WString out;
  EXPECT_EQ(DecodeUtf8(in, out), c.valid);
  std::vector<unsigned> units;
  for (UInt32 i = 0; i < out.Len(); i++)
    units.push_back(out[i]);
  EXPECT_EQ(units, c.units);
  EXPECT_EQ(out.Capacity() >= out.Len(), true);
}

// Each malformed sequence yields one 0xFFFD and sets the result to false, and decoding resumes at
// the next byte, so C3 41 gives FFFD then 'A'. Four-byte forms become surrogate pairs: F0 9F 98 80
// is U+1F600, which is D83D DE00.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decode,
    ::testing::Values(
        Utf8Case{{'a', 'b'}, {'a', 'b'}, true},
        Utf8Case{{0xE2, 0x82, 0xAC}, {0x20AC}, true},
        Utf8Case{{0xF0, 0x9F, 0x98, 0x80}, {0xD83D, 0xDE00}, true},
        Utf8Case{{0xC3, 0x41}, {0xFFFD, 'A'}, false},
        Utf8Case{{0xED, 0xA0, 0x80}, {0xD800}, true},         // surrogate values pass
        Utf8Case{{0xC0, 0x80}, {0x0000}, true},               // overlong form passes
        Utf8Case{{0x80, 'x'}, {0xFFFD, 'x'}, false},          // stray continuation
        Utf8Case{{0xFE, 0xFF}, {0xFFFD, 0xFFFD}, false},
        Utf8Case{{0xE2, 0x82}, {0xFFFD}, false},              // input ends early
        Utf8Case{{0xF4, 0x90, 0x80, 0x80}, {0xFFFD}, false},  // above U+10FFFF
        Utf8Case{{0xF8, 0x88, 0x80, 0x80, 0x80}, {0xFFFD}, false},
        Utf8Case{{}, {}, true}));

TEST(DecimalText, ZeroAndLargest) {
  EXPECT_TRUE(DecimalText((UInt32)0) == W("0"));
  EXPECT_TRUE(DecimalText((UInt64)0) == W("0"));
  // The largest 64-bit value has twenty digits, so the buffer must hold that many.
  EXPECT_TRUE(DecimalText(~(UInt64)0) == W("18446744073709551615"));
  EXPECT_TRUE(DecimalText((UInt32)4294967295u) == W("4294967295"));
}

TEST(FormatTemplate, ReplacesEveryPlaceholder) {
  EXPECT_TRUE(FormatTemplate(W("Cannot create folder '{0}'"), W("C:\\x")) == W("Cannot create folder 'C:\\x'"));
  EXPECT_TRUE(FormatTemplate(W("no placeholder"), W("x")) == W("no placeholder"));
  // The substituted text is not scanned again, so a replacement containing {0} stays literal.
  EXPECT_TRUE(FormatTemplate(W("{0}{0}"), W("{0}")) == W("{0}{0}"));
}

struct CompareCase {
  const char *text, *ascii;
  bool exact, noCase, prefix;
};

TEST(TextCompare, AsciiComparisons) {
  // Columns: exact match, case-insensitive match, and whether the ASCII text is a case-insensitive
  // prefix. A longer ASCII text is never a prefix.
  const CompareCase cases[] = {
      {"Title", "Title", true, true, true},
      {"TITLE", "title", false, true, true},
      {"Title", "Tit", false, false, true},
      {"Tit", "Title", false, false, false},
      {"", "", true, true, true},
      {"RunProgram", "runprogram", false, true, true},
  };
  for (const CompareCase &c : cases) {
    const WString s = W(c.text);
    EXPECT_EQ(IsEqualAscii(s, c.ascii), c.exact) << c.text << " / " << c.ascii;
    EXPECT_EQ(IsEqualAsciiNoCase(s, c.ascii), c.noCase) << c.text << " / " << c.ascii;
    EXPECT_EQ(StartsWithAsciiNoCase(s, c.ascii), c.prefix) << c.text << " / " << c.ascii;
  }
}

TEST(TextCompare, NoCaseComparesUnitsAfterUpperCasing) {
  EXPECT_TRUE(IsEqualNoCase(WTEXT("Setup.EXE"), WTEXT("setup.exe")));
  EXPECT_FALSE(IsEqualNoCase(WTEXT("setup.exe"), WTEXT("setup.ex")));
  // '[' and '{' differ by 0x20 just as case letters do, but they are not letters and must not
  // compare equal.
  EXPECT_FALSE(IsEqualNoCase(WTEXT("a[b"), WTEXT("a{b")));
#ifdef _WIN32
  // Units from 128 up are upper-cased by the system.
  EXPECT_TRUE(IsEqualNoCase(WTEXT("\u00e9t\u00e9"), WTEXT("\u00c9T\u00c9")));
#endif
}

}  // namespace
