/*
 * Checks the packer's input rules: CheckItemName must accept or refuse each name and give a reason
 * containing the expected words, and ReportedItemName turns both separators into backslashes. It
 * also checks that text from BuildConfigText passes CheckConfigText and that ParseConfigText reads
 * the same values back in the same order. Finally it checks that each CheckConfigText failure
 * names the line it stopped on.
 */
#include <gtest/gtest.h>

#include "common/text_services.h"
#include "driver/config_block.h"
#include "tools/packer/config_text.h"
#include "tools/packer/item_names.h"

namespace {

// Only the words in each reason are checked. COM10 and console must pass, so device names are
// caught only when they match exactly, with an extension or with a space before the dot. The name
// ./a is expected under the ".." reason.
TEST(ItemNames, RefusesWhatWouldEscapeOrBeAlteredOnWindows) {
  const struct {
    const char16_t *name;
    const char *reason;  // nullptr: accepted
  } cases[] = {
      {u"SetupQuellfield.exe", nullptr},
      {u"data/sub\\file.bin", nullptr},
      {u"con.txt.bak", "device"},
      {u"..\\evil.exe", "\"..\""},
      {u"a/../b", "\"..\""},
      {u"./a", "\"..\""},
      {u"\\abs", "absolute"},
      {u"/abs", "absolute"},
      {u"C:x", "colon"},
      {u"file.txt:stream", "colon"},
      {u"CON", "device"},
      {u"nul.txt", "device"},
      {u"Com1", "device"},
      {u"LPT9.log", "device"},
      {u"com1 .txt", "device"},
      {u"COM10", nullptr},
      {u"console", nullptr},
      {u"name.", "trailing"},
      {u"name ", "trailing"},
      {u"a<b", "forbids"},
      {u"tab\there", "forbids"},
      {u"a//b", "empty path part"},
      {u"a/", "empty path part"},
      {u"", "empty name"},
  };
  for (const auto &c : cases) {
    std::string reason;
    const bool ok = CheckItemName(c.name, &reason);
    // Accepted exactly when the case has no reason, and a failure prints the reason the function
    // gave.
    EXPECT_EQ(ok, c.reason == nullptr) << reason;
    if (c.reason) {
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
  }
  // Both separators become backslashes.
  EXPECT_EQ(ReportedItemName(u"a/b\\c"), u"a\\b\\c");
}

TEST(ConfigText, BuiltTextParsesBackToTheSameValues) {
  // Values with quotes, a newline, a tab, backslashes and a UTF-8 é must all come back unchanged.
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"Title", "Quellfield \"Demo\""},
      {"BeginPrompt", "Install?\nReally\tnow"},
      {"RunProgram", "C:\\new\\tools\\setup.exe \\q"},
      {"ExecuteParameters", "caf\xc3\xa9"},
  };
  const std::string text = BuildConfigText(pairs);
  std::string reason;
  ASSERT_TRUE(CheckConfigText(text, &reason)) << reason;
  // ParseConfigText takes a BString, so the text is copied into one byte by byte.
  BString bytes;
  for (char c : text)
    bytes += c;
  CSfxConfig config;
  ASSERT_TRUE(ParseConfigText(bytes, config));
  // Values are compared by position, so the parser must keep the order of the pairs.
  ASSERT_EQ(config.Size(), pairs.size());
  for (UInt32 i = 0; i < config.Size(); i++) {
    BString expected;
    for (char c : pairs[i].second)
      expected += c;
    WString value;
    // The expected value is decoded from UTF-8 to a WString so it can be compared with the parsed
    // value.
    DecodeUtf8(expected, value);
    EXPECT_TRUE(config[i].value == value) << pairs[i].first;
  }
  // rfind with a start position of 0 only matches at the very start, so this checks that the block
  // begins with the marker.
  EXPECT_EQ(BuildConfigBlock("x").rfind(";!@Install@!UTF-8!", 0), 0u);
}

TEST(ConfigText, ErrorsNameTheLine) {
  const struct {
    const char *text;
    int line;
  } cases[] = {
      {"Title=\"ok\"\nBeginPrompt=\"open\n", 2},
      {"; comment\nTitle=\"ok\"\n\n=\"no key\"\n", 4},
      {"Title \"missing equals\"\n", 1},
      {"Title=\"ok\"\nProgress=\"\xff\"\n", 2},
  };
  for (const auto &c : cases) {
    std::string reason;
    EXPECT_FALSE(CheckConfigText(c.text, &reason));
    EXPECT_NE(reason.find("line " + std::to_string(c.line)), std::string::npos) << c.text << " -> " << reason;
  }
  std::string reason;
  // The length 11 is given explicitly so the embedded NUL stays in the string.
  EXPECT_FALSE(CheckConfigText(std::string("Title=\"a\0b\"", 11), &reason));
}

}  // namespace
