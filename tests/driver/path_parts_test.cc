/*
 * Table-driven checks of the path helpers: root prefix length, removal of "." and ".." parts,
 * separator and name helpers, alternate-stream colon search, and full-path building. Both
 * backslash and forward slash count as separators throughout. The full-path tests set the current
 * folder inside a CCurrentFolderGuard scope, since relative paths resolve against it.
 */
#include <gtest/gtest.h>

#include "common/file_system.h"
#include "common/path_parts.h"
#include "test_support.h"

namespace {

// A root counts only with its closing separator: "\\srv\share\" is 12, "\\?\UNC\srv\share\" is 8 +
// 4 + 6 = 18 and "\\?\Volume{1}\" is 4 + 10 = 14, while "\\srv\share" without the separator is 0.
TEST(PathParts, RootPrefixLength) {
  const struct {
    const wchar_t *path;
    UInt32 length;
  } cases[] = {
      {L"", 0},
      {L"a\\b", 0},
      {L"C:", 0},
      {L"C:x", 0},
      {L"C:\\", 3},
      {L"c:/x/y", 3},
      {L"\\x", 1},
      {L"/x", 1},
      {L"\\\\.\\COM1", 4},
      {L"\\\\?\\C:\\x", 7},
      {L"\\\\?\\Volume{1}\\x", 14},
      {L"\\\\?\\C:", 0},
      {L"\\\\?\\UNC\\srv\\share\\x", 18},
      {L"\\\\?\\unc\\srv\\share\\", 18},
      {L"\\\\?\\UNC\\srv\\share", 0},
      {L"\\\\srv\\share\\x", 12},
      {L"//srv/share/", 12},
      {L"\\\\srv\\share", 0},
      {L"\\\\srv", 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(RootPrefixLength(WString(c.path)), c.length) << c.path;
}

// A ".." that would climb above the start fails; a trailing separator is kept, and "..." or ".x"
// are ordinary names.
TEST(PathParts, RemoveDotParts) {
  const struct {
    const wchar_t *path;
    bool ok;
    const wchar_t *result;
  } cases[] = {
      {L"a\\b\\..\\c", true, L"a\\c"},
      {L"a\\.\\b", true, L"a\\b"},
      {L"..\\a", false, L""},
      {L".\\a", true, L"a"},
      {L".", true, L""},
      {L"a\\.", true, L"a"},
      {L"a\\..", true, L""},
      {L"a\\..\\b", true, L"b"},
      {L"a\\b\\..", true, L"a"},
      {L"a/b/../../c", true, L"c"},
      {L"a\\..\\..\\b", false, L""},
      {L"\\..\\a", false, L""},
      {L"a\\...\\.x", true, L"a\\...\\.x"},
      {L"a\\b\\.\\.\\..\\c\\", true, L"a\\c\\"},
  };
  for (const auto &c : cases) {
    WString path(c.path);
    EXPECT_EQ(RemoveDotParts(path), c.ok) << c.path;
    if (c.ok)
      EXPECT_EQ(S(path), c.result) << c.path;
  }
}

TEST(PathParts, SmallHelpers) {
  WString s(L"C:/x/");
  EnsureTrailingSeparator(s);
  EXPECT_EQ(S(s), L"C:/x/");
  s = L"";
  // An empty string gets no separator, and one already ending in either separator is left as is.
  EnsureTrailingSeparator(s);
  EXPECT_EQ(S(s), L"");
  s = L"C:\\x";
  EnsureTrailingSeparator(s);
  EXPECT_EQ(S(s), L"C:\\x\\");

  EXPECT_EQ(S(PathNamePart(WString(L"a\\b/c.txt"))), L"c.txt");
  EXPECT_EQ(S(PathNamePart(WString(L"name"))), L"name");
  EXPECT_EQ(S(PathNamePart(WString(L"dir\\"))), L"");

  CGrowVector<WString> parts;
  // A doubled separator yields an empty part and a trailing one a final empty part: 4 parts here,
  // and 0 for an empty string.
  SplitPathParts(WString(L"a\\\\b/"), parts);
  ASSERT_EQ(parts.Size(), 4u);
  EXPECT_EQ(S(parts[0]), L"a");
  EXPECT_EQ(S(parts[1]), L"");
  EXPECT_EQ(S(parts[2]), L"b");
  EXPECT_EQ(S(parts[3]), L"");
  SplitPathParts(WString(L""), parts);
  EXPECT_EQ(parts.Size(), 0u);

  // The colon after "file.txt" is at index 15; the drive colon at index 1 is skipped, as "C:file"
  // giving -1 shows.
  EXPECT_EQ(FindAltStreamColon(WString(L"C:\\dir\\file.txt:s")), 15);
  EXPECT_EQ(FindAltStreamColon(WString(L"C:file")), -1);
  EXPECT_EQ(FindAltStreamColon(WString(L"C::s")), 2);
  EXPECT_EQ(FindAltStreamColon(WString(L"a:b\\c")), -1);  // a separator resets
  // The first colon in the last part is returned, even with ":$DATA" after it.
  EXPECT_EQ(FindAltStreamColon(WString(L"x\\f:s:$DATA")), 3);
}

TEST(FullPath, AbsolutePaths) {
  const struct {
    const wchar_t *path;
    const wchar_t *full;
  } cases[] = {
      {L"C:\\a\\b", L"C:\\a\\b"},
      {L"C:\\a\\.\\b\\..\\c", L"C:\\a\\c"},
      {L"C:\\..\\x", L"C:\\..\\x"},  // nothing to remove: left unchanged, still success
      {L"\\\\srv\\share\\a\\..\\b", L"\\\\srv\\share\\b"},
      {L"\\\\?\\C:\\a\\..\\b", L"\\\\?\\C:\\b"},
  };
  for (const auto &c : cases) {
    WString full;
    EXPECT_TRUE(MakeFullPath(WString(c.path), full)) << c.path;
    EXPECT_EQ(S(full), c.full) << c.path;
  }
}

TEST(FullPath, RelativePathsUseTheCurrentFolder) {
  CScratchFolder folder;
  CCurrentFolderGuard guard;
  ASSERT_TRUE(SetCurrentDirectoryW(folder.Path().c_str()));
  WString current;
  ASSERT_TRUE(GetCurrentFolder(current));
  const std::wstring base = S(current);
  // The parent is everything before the last backslash of the current folder.
  const std::wstring parent = base.substr(0, base.find_last_of(L'\\'));

  WString full;
  ASSERT_TRUE(MakeFullPath(WString(L"x\\y.txt"), full));
  EXPECT_EQ(S(full), base + L"\\x\\y.txt");
  ASSERT_TRUE(MakeFullPath(WString(L"..\\z"), full));
  EXPECT_EQ(S(full), parent + L"\\z");
  ASSERT_TRUE(MakeFullPath(WString(L".\\a\\..\\b"), full));
  EXPECT_EQ(S(full), base + L"\\b");

  WString dir, name;
  ASSERT_TRUE(MakeFullPathSplit(WString(L"sub\\file.bin"), dir, name));
  EXPECT_EQ(S(dir), base + L"\\sub\\");
  EXPECT_EQ(S(name), L"file.bin");
}

TEST(FullPath, TooManyParentsFail) {
  CScratchFolder folder;
  CCurrentFolderGuard guard;
  ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\"));
  WString full;
  // At "C:\" a leading ".." cannot be removed, so both calls fail.
  EXPECT_FALSE(MakeFullPath(WString(L"..\\x"), full));
  WString dir, name;
  EXPECT_FALSE(MakeFullPathSplit(WString(L"..\\x"), dir, name));
  EXPECT_EQ(S(dir), L"..\\");  // the path unchanged, split
  EXPECT_EQ(S(name), L"x");
}

}  // namespace
