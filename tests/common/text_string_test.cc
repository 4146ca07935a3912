/*
 * Tests the wide and byte string classes: capacity rules for appends, copies and assignments, the
 * int exception thrown for oversized buffers, self-append, Replace, Trim, searching, editing and
 * widening from bytes. Several tests pin exact capacity values, so they fail whenever the growth
 * arithmetic changes, even if the contents stay correct.
 */
#include <gtest/gtest.h>

#include "common/text_services.h"
#include "common/text_string.h"

namespace {

WString W(const char *ascii) { return WString::FromBytes(ascii); }

// The empty string starts at capacity 3. One-unit appends then grow it to 15 and 31, both of the
// form 16k-1.
TEST(TextString, AppendingUnitsGrowsCapacityAs3_15_31) {
  WString s;
  std::vector<UInt32> seen{s.Capacity()};
  for (int i = 0; i < 16; i++) {
    s += (WChar)'x';
    if (s.Capacity() != seen.back())
      seen.push_back(s.Capacity());
  }
  EXPECT_EQ(seen, (std::vector<UInt32>{3, 15, 31}));
  EXPECT_EQ(s.Len(), 16u);
}

TEST(TextString, CopyAndAssignAllocateExactly) {
  WString a = W("hello world");
  a += (WChar)'!';  // capacity now of the form 16k-1
  WString copy(a);
  // A copy allocates exactly its length, without rounding up.
  EXPECT_EQ(copy.Capacity(), copy.Len());
  WString small = W("ab");
  small = a;
  // An assignment that does not fit reallocates to exactly the source length.
  EXPECT_EQ(small.Capacity(), a.Len());
  WString big = W("a much longer text than the next one");
  const UInt32 before = big.Capacity();
  big = W("short");
  EXPECT_EQ(big.Capacity(), before);  // fits: buffer reused
  EXPECT_TRUE(big == W("short"));
}

TEST(TextString, AppendManyUsesNeededLengthForGrowth) {
  BString s;
  s += "0123456789";  // T = 10 -> (10 + 5) | 15 = 15
  EXPECT_EQ(s.Capacity(), 15u);
  s += "0123456789";  // T = 20 -> (20 + 10) | 15 = 31
  EXPECT_EQ(s.Capacity(), 31u);
}

TEST(TextString, OverflowRaisesTheStringTypesCode) {
  WString w;
  try {
    // Oversized requests throw an int. Each string type throws its own code, so the two calls
    // expect different values.
    w.GetBuffer(0x40000000);
    FAIL();
  } catch (int code) {
    EXPECT_EQ(code, 20130221);
  }
  BString b;
  try {
    b.GetBuffer(0x40000000);
    FAIL();
  } catch (int code) {
    EXPECT_EQ(code, 20130220);
  }
}

TEST(TextString, AppendOfItselfIsSafe) {
  WString s = W("abc");
  // Appending itself reads the buffer that may be reallocated during the append. "abc" doubles to
  // 6 units and then to 12.
  s += s;
  // Ptr() points into the string's own buffer, which is the same hazard in pointer form.
  s += s.Ptr();
  EXPECT_TRUE(s == W("abcabcabcabc"));
}

struct ReplaceCase {
  const char *text, *from, *to, *expected;
};

class TextReplace : public ::testing::TestWithParam<ReplaceCase> {};

// Replace scans the original text once: replacement text containing the search text is not matched
// again, and an empty search text changes nothing.
TEST_P(TextReplace, ReplacesEachOriginalOccurrenceOnce) {
  const ReplaceCase &c = GetParam();
  WString s = W(c.text);
  s.Replace(W(c.from), W(c.to));
  EXPECT_TRUE(s == W(c.expected)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextReplace,
    ::testing::Values(ReplaceCase{"a %%T b %%T", "%%T", "[%%T]", "a [%%T] b [%%T]"},
                      ReplaceCase{"%%T%%T", "%%T", "%%T%%T", "%%T%%T%%T%%T"},
                      ReplaceCase{"unchanged", "", "x", "unchanged"},
                      ReplaceCase{"same same", "same", "same", "same same"},
                      ReplaceCase{"aaa", "a", "", ""},
                      ReplaceCase{"abc", "abcd", "x", "abc"},
                      ReplaceCase{"x{0}y{0}", "{0}", "Z", "xZyZ"}));

TEST(TextString, TrimKeepsCarriageReturn) {
  WString s = W(" \t value\r\n");
  s.Trim();
  // Spaces, tabs and the trailing '\n' are removed, but '\r' is kept.
  EXPECT_TRUE(s == W("value\r"));
}

TEST(TextString, FindDeleteInsertLeft) {
  WString s = W("a/b\\c/d");
  // The last '/' is at 5, while the backslash sits at 3.
  EXPECT_EQ(s.FindLastSeparator(), 5);
  EXPECT_EQ(s.FindLast((WChar)'\\'), 3);
  EXPECT_EQ(s.FindLast((WChar)'z'), -1);
  EXPECT_EQ(s.Find(WTEXT("c"), 0), 4);
  EXPECT_EQ(s.Find(WTEXT("a"), 1), -1);
  // A count running past the end is clipped, leaving only the first unit.
  s.Delete(1, 100);
  EXPECT_TRUE(s == W("a"));
  s.Insert(0, W("xy"));
  // Inserting an empty string leaves the text as it was.
  s.Insert(1, WString());
  EXPECT_TRUE(s == W("xya"));
  // Asking for more than the length returns the whole string.
  EXPECT_TRUE(s.Left(10) == W("xya"));
  EXPECT_TRUE(s.Left(1) == W("x"));
  WString empty;
  empty.AddSpaceIfNotEmpty();
  EXPECT_TRUE(empty.IsEmpty());
  s.AddSpaceIfNotEmpty();
  EXPECT_TRUE(s == W("xya "));
}

TEST(TextString, WideningFromBytesKeepsByteValues) {
  const char bytes[] = {'A', (char)0xE9, 0};
  // Widening copies byte values directly, without a code page, so 0xE9 becomes unit 0xE9.
  WString s = WString::FromBytes(bytes);
  ASSERT_EQ(s.Len(), 2u);
  EXPECT_EQ(s[1], (WChar)0xE9);
}

}  // namespace
