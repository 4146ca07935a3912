/*
 * Tests reading a marker-delimited configuration block from a file and parsing its text.
 * ReadConfigBlock is fed files written into a scratch folder, covering markers across 4096-byte
 * window edges and a search limit of about 1 MiB. ParseConfigText is checked against a table of
 * grammar cases. FindConfigPair and FindConfigValue are checked on a list parsed from text.
 */
#include <gtest/gtest.h>

#include <string>

#include "driver/config_block.h"
#include "test_support.h"

namespace {

const std::string kStart = ";!@Install@!UTF-8!";
const std::string kEnd = ";!@InstallEnd@!";

// The marker constants must equal these strings in full.
TEST(ConfigMarkers, AreWholeAfterStartUp) {
  EXPECT_STREQ(kConfigStartMarker, kStart.c_str());
  EXPECT_STREQ(kConfigEndMarker, kEnd.c_str());
}

struct CReadCase {
  const char *name;
  std::string file;
  bool ok;
  std::string text;
};

TEST(ReadConfigBlock, FilesBuiltByTheTest) {
  const std::string body = "Title=\"T\"\n";
  const std::string filler(5000, 'x');
  const std::string mib(1 << 20, 'y');
  // Offset that puts the start marker across the first window boundary.
  const std::string straddle(4096 - 7, 'z');
  const CReadCase cases[] = {
      {"no marker", filler, true, ""},
      {"empty file", "", true, ""},
      {"block at the start", kStart + body + kEnd, true, body},
      {"block behind data", filler + kStart + body + kEnd + filler, true, body},
      {"start marker straddles a window boundary", straddle + kStart + body + kEnd, true, body},
      {"end marker straddles a window boundary", std::string(4096 - 18 - 4 - 6, 'z') + kStart + "abcd" + kEnd, true,
       "abcd"},
      {"empty block", kStart + kEnd, true, ""},
      {"first end marker ends the text", kStart + "a" + kEnd + "b" + kEnd, true, "a"},
      {"zero byte inside the block", kStart + "a" + std::string(1, '\0') + "b" + kEnd, false, ""},
      // A cut file: the block has no end; its text must not be used.
      {"missing end marker, no zero byte", kStart + body, false, ""},
      {"missing end marker, zero byte", kStart + body + std::string(1, '\0') + filler, false, ""},
      {"marker 1 MiB + 4096 into the file", mib + std::string(4096, 'w') + kStart + body + kEnd, true, ""},
      {"marker inside the first MiB", std::string((1 << 20) - 100, 'w') + kStart + body + kEnd, true, body},
      {"block running past the limit", std::string((1 << 20) - 100, 'w') + kStart + std::string(8192, 'v') + kEnd,
       false, ""},
  };
  CScratchFolder folder;
  for (const CReadCase &c : cases) {
    const std::wstring path = folder / L"config.bin";
    WriteBytes(path, c.file);
    BString text;
    // The leftover byte shows whether the call clears the text before filling it.
    text += 'q';  // must be cleared
    const bool ok = ReadConfigBlock(W(path), kConfigStartMarker, kConfigEndMarker, text);
    EXPECT_EQ(ok, c.ok) << c.name;
    // The text is compared only on success.
    if (c.ok)
      EXPECT_EQ(std::string(text.Ptr(), text.Len()), c.text) << c.name;
  }
}

TEST(ReadConfigBlock, MissingFileFails) {
  BString text;
  // A nonexistent path and an empty path both fail.
  EXPECT_FALSE(ReadConfigBlock(WString(L"Z:\\no\\such\\file.exe"), kConfigStartMarker, kConfigEndMarker, text));
  EXPECT_FALSE(ReadConfigBlock(WString(), kConfigStartMarker, kConfigEndMarker, text));
}

struct CParseCase {
  const char *name;
  std::string text;
  bool ok;
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
};

TEST(ParseConfigText, Grammar) {
  const CParseCase cases[] = {
      {"empty", "", true, {}},
      {"blanks and comments only", " \r\n\t; a comment\n;another", true, {}},
      {"one entry", "Title=\"Hello\"", true, {{L"Title", L"Hello"}}},
      {"blanks around =", "Title \t=\r\n \"Hello\"", true, {{L"Title", L"Hello"}}},
      {"back to back", "A=\"1\"B=\"2\"", true, {{L"A", L"1"}, {L"B", L"2"}}},
      {"comment between key and =", "Key;note\n=\n\"v\"", true, {{L"Key;note", L"v"}}},
      {"comment after key", "Key ;note\n= \"v\"", true, {{L"Key", L"v"}}},
      {"escapes", "K=\"a\\\"b\\\\c\\nd\\te\\qf\"", true, {{L"K", L"a\"b\\c\nd\te\\qf"}}},
      {"raw line break kept", "K=\"line1\r\nline2\"", true, {{L"K", L"line1\r\nline2"}}},
      {"quote in key", "a\"b=\"v\"", true, {{L"a\"b", L"v"}}},
      {"duplicate keys kept", "A=\"1\"\nA=\"2\"", true, {{L"A", L"1"}, {L"A", L"2"}}},
      {"utf-8 value", "K=\"\xE2\x82\xAC\"", true, {{L"K", L"\x20AC"}}},
      {"empty value", "K=\"\"", true, {{L"K", L""}}},
      {"invalid utf-8 value", "K=\"\xC3\x41\"", false, {}},
      {"invalid utf-8 key", "\xFF=\"v\"", false, {}},
      {"entry starting with =", "=\"v\"", false, {}},
      {"missing closing quote", "K=\"v", false, {}},
      {"backslash at the end", "K=\"v\\", false, {}},
      {"missing =", "K \"v\"", false, {}},
      {"missing quote", "K=v", false, {}},
      {"end after key", "K  ", false, {}},
      {"end after =", "K= ;c", false, {}},
  };
  for (const CParseCase &c : cases) {
    CSfxConfig config;
    const bool ok = ParseConfigText(BString(c.text.c_str(), (UInt32)c.text.size()), config);
    EXPECT_EQ(ok, c.ok) << c.name;
    // After a failed parse the list is not checked.
    if (!c.ok)
      continue;
    ASSERT_EQ(config.Size(), c.pairs.size()) << c.name;
    for (UInt32 i = 0; i < config.Size(); i++) {
      EXPECT_EQ(S(config[i].key), c.pairs[i].first) << c.name;
      EXPECT_EQ(S(config[i].value), c.pairs[i].second) << c.name;
    }
  }
}

TEST(ParseConfigText, ClearsTheListFirst) {
  CSfxConfig config;
  // Each parse starts from an empty list, so only the second entry remains.
  ASSERT_TRUE(ParseConfigText(BString("A=\"1\""), config));
  ASSERT_TRUE(ParseConfigText(BString("B=\"2\""), config));
  ASSERT_EQ(config.Size(), 1u);
  EXPECT_EQ(S(config[0].key), L"B");
}

// Lookups return the index of the first exact match, -1 when there is none (a prefix such as Dir
// does not match), and an empty value for a missing key.
TEST(FindConfig, FirstExactMatch) {
  CSfxConfig config;
  ASSERT_TRUE(ParseConfigText(BString("Title=\"one\" Title=\"two\" Directory=\"\""), config));
  EXPECT_EQ(FindConfigPair(config, "Title"), 0);
  EXPECT_EQ(S(FindConfigValue(config, "Title")), L"one");
  EXPECT_EQ(FindConfigPair(config, "title"), -1);  // letter case counts
  EXPECT_EQ(S(FindConfigValue(config, "title")), L"");
  EXPECT_EQ(FindConfigPair(config, "Directory"), 2);  // present though empty
  EXPECT_EQ(FindConfigPair(config, "Dir"), -1);
}

}  // namespace
