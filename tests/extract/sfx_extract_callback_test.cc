// The extract callback driven by the scripted handler: what each item does
// on disk, which items are refused before anything is created or deleted,
// and what reaches the engine (result, message, corrupt flag).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "extract/sfx_extract_callback.h"
#include "fake_archive.h"

namespace {

// Two distinct write times: kItemTime is what an item carries when its hasTime flag is set, and
// kDefaultTime is what Init receives, so a case can tell which one reached the disk.
const FILETIME kItemTime = {0x12345600, 0x01D00000};
const FILETIME kDefaultTime = {0x11110000, 0x01C00000};

// The result of GetFileAttributesExW is not checked; callers only compare the returned time with
// one of the two constants.
FILETIME WriteTimeOf(const std::wstring &path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

// FILETIME has no equality operator, so both halves are compared.
bool SameTime(const FILETIME &a, const FILETIME &b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Only path and data are set; every other fake item field keeps its default unless With changes
// it.
CFakeItem File(const wchar_t *path, const char *data) {
  CFakeItem item;
  item.path = path;
  item.data = data;
  return item;
}

CFakeItem Folder(const wchar_t *path) {
  CFakeItem item;
  item.path = path;
  item.isDir = true;
  return item;
}

// Takes the item by value, applies change to that copy and returns it, so a case can adjust one
// field inline inside the brace list.
template <class F>
CFakeItem With(CFakeItem item, F change) {
  change(item);
  return item;
}

// One row of the parameterised suite: the items given to the fake handler, the HRESULT Extract
// must return, the Message and Corrupt values read afterwards, and hooks that run before and after
// extraction.
struct CallbackCase {
  const char *what;
  std::vector<CFakeItem> items;
  HRESULT expected;
  const wchar_t *message;
  bool corrupt;
  // Prepares the output folder (out) inside the scratch folder (root).
  std::function<void(const std::wstring &root, const std::wstring &out)> before;
  // Runs after extraction to check the disk; it gets the scratch root as well, so a case can prove
  // nothing was written beside out.
  std::function<void(const std::wstring &root, const std::wstring &out)> after;
  // Copied into handler->itemMode; kExtractModeSkip is the value the skip case uses.
  Int32 itemMode = 0;
  // Selects 1 instead of 0 as the third argument of Extract.
  bool testMode = false;
};

// Nothing but what `before` put there.
void ExpectOnly(const std::wstring &folder, std::vector<std::wstring> names) {
  // Lists every entry except . and .., then sorts both lists so order does not matter; a folder
  // that cannot be listed counts as empty.
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  std::vector<std::wstring> found;
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = data.cFileName;
      if (name != L"." && name != L"..")
        found.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  std::sort(found.begin(), found.end());
  std::sort(names.begin(), names.end());
  // The folder is narrowed to char one wchar_t at a time only to label the failure output.
  EXPECT_EQ(found, names) << "in " << std::string(folder.begin(), folder.end());
}

class ExtractCallback : public ::testing::TestWithParam<CallbackCase> {
 protected:
  void SetUp() override {
    FillBuiltInDigests({{"Default", "d"},
                        {"a/b\\c.txt", "abc"},
                        {"x.txt", "xx"},
                        {"ro.txt", "new"},
                        {"crc.bin", "partial"},
                        {"dir\\f.txt", "f"},
                        {"..\\evil.txt", "evil"},
                        {"\\evil.txt", "evil"},
                        {"x.txt:stream", "evil"},
                        {"C:evil.txt", "evil"},
                        {"NUL", "evil"},
                        {"sub\\con.txt", "evil"},
                        {"Com1 .log", "evil"},
                        {"keep\\unknown.txt", "-"}});
  }
};

TEST_P(ExtractCallback, DeliversItemsToTheOutputFolder) {
  const CallbackCase &c = GetParam();
  CScratch root;
  // out is a subfolder of the scratch root, so root itself must end up holding only out.
  const std::wstring out = root / L"out";
  CreateDirectoryW(out.c_str(), nullptr);
  if (c.before)
    c.before(root.Path(), out);

  CFakeScript script;
  script.items = c.items;
  CRef<CFakeHandler> handler(new CFakeHandler(script));
  handler->itemMode = c.itemMode;
  // The raw pointer is used for Init and Extract while hold owns the reference.
  CSfxExtractCallback *callback = new CSfxExtractCallback;
  CRef<IExtractCallback> hold(callback);
  // Arguments: the handler, the output folder, the name given to an item without a path, that
  // item's default time, and 0.
  callback->Init(handler, W(out), WString(WTEXT("Default")), kDefaultTime, 0);

  // testMode picks the third argument: 1 in test mode, 0 otherwise.
  EXPECT_EQ(handler->Extract(nullptr, 0xFFFFFFFF, c.testMode ? 1 : 0, callback), c.expected);
  // This happens before after runs, so after reads the file only once the callback has let go of
  // it.
  hold.Release();  // closes a file left open by a failed check
  if (c.after)
    c.after(root.Path(), out);
}

// Message and corrupt flag are read before the callback goes.
TEST_P(ExtractCallback, ReportsMessageAndCorruptFlag) {
  const CallbackCase &c = GetParam();
  CScratch root;
  const std::wstring out = root / L"out";
  CreateDirectoryW(out.c_str(), nullptr);
  if (c.before)
    c.before(root.Path(), out);
  CFakeScript script;
  script.items = c.items;
  CRef<CFakeHandler> handler(new CFakeHandler(script));
  handler->itemMode = c.itemMode;
  // Here the callback stays referenced until the test ends, so Message and Corrupt are read from a
  // live object.
  CRef<CSfxExtractCallback> callback(new CSfxExtractCallback);
  callback->Init(handler, W(out), WString(WTEXT("Default")), kDefaultTime, 0);
  // The result is ignored here because DeliversItemsToTheOutputFolder already checks it.
  handler->Extract(nullptr, 0xFFFFFFFF, c.testMode ? 1 : 0, callback);
  // An empty expected message means the callback set none.
  EXPECT_EQ(S(callback->Message()), c.message);
  EXPECT_EQ(callback->Corrupt(), c.corrupt);
}

// Cases are named by index, so inserting or reordering rows changes test names.
const std::vector<CallbackCase> kCases = {
    {"an item without a path is written as Default",
     {With(File(L"", "d"), [](CFakeItem &i) { i.hasPath = false; })}, S_OK, L"", false, nullptr,
     [](const std::wstring &, const std::wstring &out) {
       EXPECT_EQ(ReadFileBytes(out + L"\\Default"), "d");
       // The path-less item has no time of its own, so it gets the default passed to Init.
       EXPECT_TRUE(SameTime(WriteTimeOf(out + L"\\Default"), kDefaultTime));
     }},
    {"both separators split the path", {File(L"a/b\\c.txt", "abc")}, S_OK, L"", false, nullptr,
     [](const std::wstring &, const std::wstring &out) {
       // '/' and '\' both start a new folder, so a and a\b are created.
       EXPECT_TRUE(IsFolderEntry(out + L"\\a"));
       EXPECT_TRUE(IsFolderEntry(out + L"\\a\\b"));
       EXPECT_EQ(ReadFileBytes(out + L"\\a\\b\\c.txt"), "abc");
     }},
    {"an empty path fails with no message", {File(L"", "d")}, E_FAIL, L"", false, nullptr,
     [](const std::wstring &, const std::wstring &out) { ExpectOnly(out, {}); }},
    {"a path of another type fails", {With(File(L"x.txt", "xx"), [](CFakeItem &i) { i.pathType = VT_UI4; })},
     E_FAIL, L"", false, nullptr, [](const std::wstring &, const std::wstring &out) { ExpectOnly(out, {}); }},
    {"a .. part is refused before anything is created", {File(L"..\\evil.txt", "evil")}, E_FAIL, L"", false,
     nullptr,
     [](const std::wstring &root, const std::wstring &out) {
       ExpectOnly(out, {});
       // Checking root proves the .. part did not place a file beside out.
       ExpectOnly(root, {L"out"});
     }},
    {"a .. deeper in the path creates no folder on the way", {File(L"a\\..\\..\\evil.txt", "evil")}, E_FAIL,
     L"", false, nullptr,
     [](const std::wstring &root, const std::wstring &out) {
       // The folder a comes before the .. parts yet is absent, so the whole path is checked before
       // any folder is made.
       ExpectOnly(out, {});
       ExpectOnly(root, {L"out"});
     }},
    {"a dotted part the system trims to .. is refused", {File(L"a\\.. \\x.txt", "xx")}, E_FAIL, L"", false,
     nullptr, [](const std::wstring &, const std::wstring &out) { ExpectOnly(out, {}); }},
    {"a root-relative path is refused", {File(L"\\evil.txt", "evil")}, E_FAIL, L"", false, nullptr,
     [](const std::wstring &, const std::wstring &out) { ExpectOnly(out, {}); }},
    {"a UNC path is refused", {File(L"\\\\srv\\share\\evil.txt", "evil")}, E_FAIL, L"", false, nullptr,
     [](const std::wstring &, const std::wstring &out) { ExpectOnly(out, {}); }},
    {"a drive-relative path is refused", {File(L"C:evil.txt", "evil")}, E_FAIL, L"", false, nullptr,
     [](const std::wstring &, const std::wstring &out) { ExpectOnly(out, {}); }},
    {"a device name is refused", {File(L"NUL", "evil")}, E_FAIL, L"", false, nullptr,
     [](const std::wstring &, const std::wstring &out) { ExpectOnly(out, {}); }},
    {"a device name with an extension in a folder creates no folder", {File(L"sub\\con.txt", "evil")}, E_FAIL, L"",
     false, nullptr, [](const std::wstring &, const std::wstring &out) { ExpectOnly(out, {}); }},
    {"a device name in another case with a blank before the dot is refused", {File(L"Com1 .log", "evil")}, E_FAIL,
     L"", false, nullptr, [](const std::wstring &, const std::wstring &out) { ExpectOnly(out, {}); }},
    {"an alternate stream is refused",
     {File(L"x.txt:stream", "evil")}, E_FAIL, L"", false,
     [](const std::wstring &, const std::wstring &out) { WriteFileBytes(out + L"\\x.txt", "old"); },
     [](const std::wstring &, const std::wstring &out) {
       // The base file of the stream name keeps its old content.
       ExpectOnly(out, {L"x.txt"});
       EXPECT_EQ(ReadFileBytes(out + L"\\x.txt"), "old");
     }},
    {"a name the table lacks is refused before its folder is made or a file deleted",
     {File(L"new\\unknown.txt", "-"), File(L"x.txt", "xx")}, E_FAIL, L"", false,
     [](const std::wstring &, const std::wstring &out) {
       CreateDirectoryW((out + L"\\keep").c_str(), nullptr);
       WriteFileBytes(out + L"\\keep\\unknown.txt", "old");
     },
     [](const std::wstring &, const std::wstring &out) {
       ExpectOnly(out, {L"keep"});
       EXPECT_EQ(ReadFileBytes(out + L"\\keep\\unknown.txt"), "old");
     }},
    {"an existing read-only file is replaced", {File(L"ro.txt", "new")}, S_OK, L"", false,
     [](const std::wstring &, const std::wstring &out) {
       WriteFileBytes(out + L"\\ro.txt", "old");
       // The old file is made read-only so the case shows the callback still overwrites it.
       SetFileAttributesW((out + L"\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
     },
     [](const std::wstring &, const std::wstring &out) { EXPECT_EQ(ReadFileBytes(out + L"\\ro.txt"), "new"); }},
    {"an existing folder in the file's place", {File(L"x.txt", "xx")}, E_FAIL, L"Can not delete output file", false,
     [](const std::wstring &, const std::wstring &out) { CreateDirectoryW((out + L"\\x.txt").c_str(), nullptr); },
     [](const std::wstring &, const std::wstring &out) { EXPECT_TRUE(IsFolderEntry(out + L"\\x.txt")); }},
    {"an anti-item deletes the file and creates nothing",
     {With(File(L"x.txt", ""), [](CFakeItem &i) { i.isAnti = true; })}, S_OK, L"", false,
     [](const std::wstring &, const std::wstring &out) { WriteFileBytes(out + L"\\x.txt", "old"); },
     [](const std::wstring &, const std::wstring &out) { ExpectOnly(out, {}); }},
    {"an anti-item folder removes the empty folder",
     {With(Folder(L"dir"), [](CFakeItem &i) { i.isAnti = true; })}, S_OK, L"", false,
     [](const std::wstring &, const std::wstring &out) { CreateDirectoryW((out + L"\\dir").c_str(), nullptr); },
     [](const std::wstring &, const std::wstring &out) { ExpectOnly(out, {}); }},
    {"a folder gets its time and then its attributes",
     {With(Folder(L"dir"),
           [](CFakeItem &i) {
             i.hasTime = true;
             i.time = kItemTime;
             i.hasAttrib = true;
             // The folder attribute includes FILE_ATTRIBUTE_DIRECTORY along with HIDDEN.
             i.attrib = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN;
           }),
      File(L"dir\\f.txt", "f")},
     S_OK, L"", false, nullptr,
     [](const std::wstring &, const std::wstring &out) {
       // Only the hidden flag is checked here; f.txt is written inside the folder either way.
       EXPECT_TRUE(GetFileAttributesW((out + L"\\dir").c_str()) & FILE_ATTRIBUTE_HIDDEN);
       EXPECT_EQ(ReadFileBytes(out + L"\\dir\\f.txt"), "f");
     }},
    {"a file gets its time and attributes",
     {With(File(L"x.txt", "xx"),
           [](CFakeItem &i) {
             i.hasTime = true;
             i.time = kItemTime;
             i.hasAttrib = true;
             i.attrib = FILE_ATTRIBUTE_READONLY;
           })},
     S_OK, L"", false, nullptr,
     [](const std::wstring &, const std::wstring &out) {
       EXPECT_TRUE(SameTime(WriteTimeOf(out + L"\\x.txt"), kItemTime));
       EXPECT_TRUE(GetFileAttributesW((out + L"\\x.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
       // Read-only is cleared again, leaving the file deletable.
       SetFileAttributesW((out + L"\\x.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
     }},
    {"test mode hands out no stream and sets no attributes",
     {With(File(L"x.txt", "xx"), [](CFakeItem &i) { i.hasAttrib = true, i.attrib = FILE_ATTRIBUTE_HIDDEN; })},
     S_OK, L"", false,
     [](const std::wstring &, const std::wstring &out) { WriteFileBytes(out + L"\\x.txt", "old"); },
     [](const std::wstring &, const std::wstring &out) {
       // The old content remains because no stream was handed out.
       EXPECT_EQ(ReadFileBytes(out + L"\\x.txt"), "old");
       // HIDDEN from the item was not applied in test mode.
       EXPECT_FALSE(GetFileAttributesW((out + L"\\x.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN);
     },
     0, true},
    {"skip mode hands out no stream", {File(L"unknown-but-skipped.txt", "zz")}, S_OK, L"", false, nullptr,
     [](const std::wstring &, const std::wstring &out) { ExpectOnly(out, {}); }, kExtractModeSkip},
    {"a CRC error sets corrupt and leaves the partial file",
     {With(File(L"crc.bin", "partial"), [](CFakeItem &i) { i.result = kItemResultCrcError; })}, E_FAIL, L"",
     true, nullptr,
     [](const std::wstring &, const std::wstring &out) { EXPECT_EQ(ReadFileBytes(out + L"\\crc.bin"), "partial"); }},
    {"an unsupported method has its own message",
     {With(File(L"x.txt", "xx"), [](CFakeItem &i) { i.result = kItemResultUnsupportedMethod; })}, E_FAIL,
     L"Unsupported Method", false, nullptr, nullptr},
    {"a digest mismatch fails with no message; the file stays", {File(L"x.txt", "changed")}, E_FAIL, L"", false,
     nullptr,
     [](const std::wstring &, const std::wstring &out) { EXPECT_EQ(ReadFileBytes(out + L"\\x.txt"), "changed"); }},
};

// The what strings hold spaces and punctuation, which gtest parameter names cannot contain, so
// "case" plus the index is used instead.
INSTANTIATE_TEST_SUITE_P(Items, ExtractCallback, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CallbackCase> &info) {
                           return "case" + std::to_string(info.index);
                         });

TEST(ExtractCallbackObject, AnswersOnlyTheBaseIdentifier) {
  CRef<CSfxExtractCallback> callback(new CSfxExtractCallback);
  void *out = nullptr;
  // The base identifier yields the IExtractCallback pointer with an added reference, which the
  // Release below returns.
  EXPECT_EQ(callback->QueryInterface(kBaseInterfaceId, &out), S_OK);
  EXPECT_EQ(out, static_cast<IExtractCallback *>(callback.Get()));
  static_cast<IExtractCallback *>(out)->Release();
  // Any other identifier fails and also clears out.
  EXPECT_EQ(callback->QueryInterface(IID_IArchiveHandler, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

TEST(ExtractCallbackObject, StopFlagEndsGetStreamAndProgress) {
  CFakeScript script;
  script.items = {File(L"x.txt", "xx")};
  CRef<CFakeHandler> handler(new CFakeHandler(script));
  CRef<CSfxExtractCallback> callback(new CSfxExtractCallback);
  CScratch root;
  callback->Init(handler, W(root.Path()), WString(WTEXT("Default")), kDefaultTime, 0);
  // A stop is requested before any item, so each call below must return E_ABORT.
  callback->Progress().RequestStop();
  const UInt64 done = 1;
  EXPECT_EQ(callback->SetCompleted(&done), E_ABORT);
  EXPECT_EQ(callback->CheckOpenStop(), E_ABORT);
  CRef<IByteWriter> out;
  EXPECT_EQ(callback->GetStream(0, out.Out(), 0), E_ABORT);
  // GetStream hands out no writer and creates nothing in root.
  EXPECT_FALSE(out);
  ExpectOnly(root.Path(), {});
}

}  // namespace
