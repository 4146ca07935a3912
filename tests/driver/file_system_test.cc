/*
 * Checks the file-system helpers against real folders made under a scratch folder:
 * temporary-folder naming and creation, recursive folder creation and deletion, forced file
 * deletion, time stamps, entry lookup and directory walking. CreateNumberedFolder takes its tick
 * source as a function pointer, so FixedTicks, driven by g_ticks and counted by g_tickCalls, makes
 * the candidate names predictable and shows how many were tried. Alternate-stream lookup goes
 * through the global table g_streamFunctions, which CStreamFunctionsSwap replaces for one scope so
 * that fake stream enumerators can drive the matching rules.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <algorithm>

#include "common/file_system.h"
#include "common/temp_folder.h"
#include "test_support.h"

namespace {

// Eight hex digits, lowest nibble first: 0x1234ABCD yields D, C, B, A, 4, 3, 2, 1, and zero still
// gives eight digits, so the width is fixed.
TEST(TempFolderName, DigitsLowestFirstUpperCase) {
  EXPECT_EQ(S(TempNameDigits(0x1234ABCD)), L"DCBA4321");
  EXPECT_EQ(S(TempNameDigits(0)), L"00000000");
  EXPECT_EQ(S(TempNameDigits(0xF000000A)), L"A000000F");
}

// g_ticks is what FixedTicks returns; g_tickCalls counts its calls, one per candidate name tried.
UInt32 g_ticks = 0;
int g_tickCalls = 0;
UInt32 FixedTicks() {
  g_tickCalls++;
  return g_ticks;
}

TEST(TempFolderName, ExistingNameIsSkipped) {
  CScratchFolder folder;
  const std::wstring prefix = folder / L"7zS";
  const UInt32 seed = 0x00C0FFEE;
  g_ticks = 5;
  // Occupying the first candidate, prefix plus the seed's digits, forces the collision path.
  ASSERT_TRUE(CreateDirectoryW((prefix + S(TempNameDigits(seed))).c_str(), nullptr));
  WString path;
  // With ticks 5 the second candidate is 0x00C0FFEE + 7 = 0x00C0FFF5, written "5FFF0C00".
  ASSERT_TRUE(CreateNumberedFolder(W(prefix), seed, FixedTicks, path));
  // The second candidate is the seed advanced by ticks + 2.
  EXPECT_EQ(S(path), prefix + S(TempNameDigits(seed + 7)));
  EXPECT_TRUE(Exists(S(path)));
}

TEST(TempFolderName, GivesUpAfterOneHundredAttempts) {
  CScratchFolder folder;
  const std::wstring prefix = folder / L"t";
  const UInt32 seed = 0xFFFFFFF0;
  g_ticks = 0xFFFFFFFE;  // ticks + 2 wraps to 0: the seed advances by 1
  // The 99 folders cover seed through seed + 98; seed + 16 wraps from 0xFFFFFFFF to 0, so the
  // names also cross the wraparound.
  for (UInt32 i = 0; i < 99; i++)
    ASSERT_TRUE(CreateDirectoryW((prefix + S(TempNameDigits(seed + i))).c_str(), nullptr));
  WString path;
  g_tickCalls = 0;
  ASSERT_TRUE(CreateNumberedFolder(W(prefix), seed, FixedTicks, path));
  EXPECT_EQ(S(path), prefix + S(TempNameDigits(seed + 99)));  // the 100th attempt
  // One tick read per attempt: 100 reads for the 100th candidate, the last one allowed.
  EXPECT_EQ(g_tickCalls, 100);

  g_tickCalls = 0;
  // All 100 candidates now exist, so the attempt cap ends the loop with ERROR_ALREADY_EXISTS and
  // an empty path.
  EXPECT_FALSE(CreateNumberedFolder(W(prefix), seed, FixedTicks, path));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(path.IsEmpty());
  EXPECT_EQ(g_tickCalls, 100);
}

TEST(TempFolderName, OtherErrorsEndAtOnce) {
  WString path;
  g_tickCalls = 0;
  // A missing parent is an error other than ERROR_ALREADY_EXISTS, so the loop stops after one tick
  // read.
  EXPECT_FALSE(CreateNumberedFolder(WString(L"C:\\no\\such\\parent\\7zS"), 1, FixedTicks, path));
  EXPECT_EQ(g_tickCalls, 1);
  EXPECT_TRUE(path.IsEmpty());
}

TEST(TempFolder, CreateAndRemove) {
  CScratchFolder scratch;
  // Both TMP and TEMP point at the scratch folder, so CTempFolder creates its folders inside it.
  CScopedEnvironment tmp(L"TMP", scratch.Path());
  CScopedEnvironment temp(L"TEMP", scratch.Path());
  CTempFolder a, b;
  ASSERT_TRUE(a.Create(L"7zS"));
  ASSERT_TRUE(b.Create(L"7zS"));
  EXPECT_NE(S(a.Path()), S(b.Path()));  // same thread, same millisecond: still different
  const std::wstring name = S(a.Path()).substr(scratch.Path().size() + 1);
  // The 3-character prefix plus the eight digits gives 11 characters.
  EXPECT_EQ(name.size(), 11u);
  EXPECT_EQ(name.substr(0, 3), L"7zS");
  // A file inside makes Remove delete a folder that is not empty.
  WriteBytes(S(a.Path()) + L"\\file.txt", "x");
  EXPECT_TRUE(a.Remove());
  EXPECT_FALSE(Exists(S(a.Path())));
  EXPECT_FALSE(a.IsCreated());
  EXPECT_TRUE(a.Remove());  // nothing left to do
}

TEST(Folders, CreateFolderPath) {
  CScratchFolder folder;
  EXPECT_TRUE(CreateFolderPath(W(folder.Path())));  // exists already
  EXPECT_TRUE(CreateFolderPath(W(folder / L"a\\b\\c")));
  EXPECT_TRUE(Exists(folder / L"a\\b\\c"));
  // A forward slash is accepted as a separator.
  EXPECT_TRUE(CreateFolderPath(W(folder / L"x/y\\")));  // trailing separator ignored
  EXPECT_TRUE(Exists(folder / L"x\\y"));
  WriteBytes(folder / L"file", "f");
  // A file as an intermediate part fails, and so does a file in place of the final folder.
  EXPECT_FALSE(CreateFolderPath(W(folder / L"file\\sub")));
  EXPECT_FALSE(CreateFolderPath(W(folder / L"file")));
  EXPECT_FALSE(CreateFolderPath(WString(L"Q:\\")));  // a drive that does not exist
  EXPECT_FALSE(CreateFolderPath(WString(L"Q:\\a\\b")));
}

TEST(Folders, DeleteFolderTreeWithReadOnlyEntries) {
  CScratchFolder folder;
  const std::wstring root = folder / L"tree";
  ASSERT_TRUE(CreateFolderPath(W(root + L"\\sub\\deeper")));
  WriteBytes(root + L"\\top.txt", "1");
  WriteBytes(root + L"\\sub\\ro.txt", "2");
  WriteBytes(root + L"\\sub\\deeper\\x.bin", "3");
  // Read-only attributes on both a file and a subfolder must not stop the tree delete.
  ASSERT_TRUE(SetFileAttributesW((root + L"\\sub\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(SetFileAttributesW((root + L"\\sub\\deeper").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(DeleteFolderTree(W(root)));
  EXPECT_FALSE(Exists(root));

  WriteBytes(folder / L"plain", "p");
  // Clearing the error first ensures ERROR_DIRECTORY comes from DeleteFolderTree.
  SetLastError(0);
  EXPECT_FALSE(DeleteFolderTree(W(folder / L"plain")));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
  EXPECT_FALSE(DeleteFolderTree(W(folder / L"missing")));
}

TEST(Folders, DeleteFolderTreeLeavesJunctionTargetsAlone) {
  // A junction is a reparse point the tree walk must never enter. Wine
  // cannot create one (FSCTL_SET_REPARSE_POINT fails with
  // ERROR_NOT_SUPPORTED), so this only runs where the system can.
  CScratchFolder folder;
  ASSERT_TRUE(CreateFolderPath(W(folder / L"target")));
  WriteBytes(folder / L"target\\keep.txt", "k");
  ASSERT_TRUE(CreateFolderPath(W(folder / L"tree\\link")));
  HANDLE link = CreateFileW((folder / L"tree\\link").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  ASSERT_NE(link, INVALID_HANDLE_VALUE);
  const std::wstring target = L"\\??\\" + folder / L"target";
  std::vector<BYTE> buffer(1024);
  // Mount-point reparse data: the tag, then the data length, a reserved word and four offset or
  // length words, then the path buffer holding the substitute name and an empty print name.
  struct MountPointBuffer {
    DWORD tag;
    WORD dataLength, reserved, substituteOffset, substituteLength, printOffset, printLength;
    WCHAR path[1];
  } *reparse = reinterpret_cast<MountPointBuffer *>(buffer.data());
  reparse->tag = IO_REPARSE_TAG_MOUNT_POINT;
  reparse->substituteOffset = 0;
  reparse->substituteLength = (WORD)(target.size() * 2);
  reparse->printOffset = (WORD)(target.size() * 2 + 2);
  reparse->printLength = 0;
  // Copies the substitute name with its terminator, size * 2 + 2 bytes.
  memcpy(reparse->path, target.c_str(), target.size() * 2 + 2);
  reparse->path[target.size() + 1] = 0;
  // dataLength counts the four offset or length words (8 bytes), the path bytes and two
  // terminators (4); for a 40-character target that is 8 + 80 + 4 = 92, and the call passes 92 + 8
  // = 100 bytes to cover the tag, dataLength and reserved.
  reparse->dataLength = (WORD)(8 + target.size() * 2 + 4);
  DWORD returned = 0;
  const BOOL made = DeviceIoControl(link, FSCTL_SET_REPARSE_POINT, buffer.data(), reparse->dataLength + 8, nullptr, 0,
                                    &returned, nullptr);
  // The error is read before CloseHandle, which could overwrite it.
  const DWORD error = GetLastError();
  CloseHandle(link);
  if (!made && error == ERROR_NOT_SUPPORTED)
    GTEST_SKIP() << "junctions cannot be created here (Wine); the walk's reparse-point rule is untested";
  ASSERT_TRUE(made) << error;
  EXPECT_TRUE(DeleteFolderTree(W(folder / L"tree")));
  EXPECT_FALSE(Exists(folder / L"tree"));
  // The target's file surviving shows the delete removed the link without entering it.
  EXPECT_TRUE(Exists(folder / L"target\\keep.txt"));
}

TEST(Files, DeleteFileForcedAndExistence) {
  CScratchFolder folder;
  const std::wstring file = folder / L"ro.txt";
  WriteBytes(file, "x");
  // A read-only file still yields to DeleteFileForced.
  ASSERT_TRUE(SetItemAttributes(W(file), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(FileExists(W(file)));
  EXPECT_TRUE(PathExists(W(file)));
  EXPECT_FALSE(FileExists(W(folder.Path())));
  EXPECT_TRUE(PathExists(W(folder.Path())));
  EXPECT_TRUE(DeleteFileForced(W(file)));
  EXPECT_FALSE(PathExists(W(file)));
  // The file is already gone, so a second delete fails.
  EXPECT_FALSE(DeleteFileForced(W(file)));
}

TEST(Files, SetItemTimesOnFilesAndFolders) {
  CScratchFolder folder;
  const std::wstring file = folder / L"t.txt";
  WriteBytes(file, "abc");
  const FILETIME write = {0x12345600, 0x01D00000};
  const FILETIME creation = {0x11111100, 0x01C00000};
  // Only the write time is given, so only it is compared afterwards.
  ASSERT_TRUE(SetItemTimes(W(file), nullptr, nullptr, &write));
  CFsEntryInfo info;
  ASSERT_TRUE(info.Find(W(file)));
  EXPECT_EQ(info.writeTime.dwHighDateTime, write.dwHighDateTime);
  EXPECT_EQ(info.writeTime.dwLowDateTime, write.dwLowDateTime);
  // Three bytes, from "abc".
  EXPECT_EQ(info.size, 3u);
  EXPECT_EQ(S(info.name), L"t.txt");
  EXPECT_FALSE(info.isAltStream);
  EXPECT_TRUE(SetItemTimes(W(folder.Path()), &creation, nullptr, &write));  // folders open too
  EXPECT_FALSE(SetItemTimes(W(folder / L"missing"), nullptr, nullptr, &write));
}

TEST(EntryLookup, DriveAndSeparatorRoots) {
  CFsEntryInfo info;
  // A drive root is found as a folder named "C:" without its separator, with size 0, and the
  // "\\?\" form gives the same name.
  ASSERT_TRUE(info.Find(WString(L"C:\\")));
  EXPECT_TRUE(info.IsFolder());
  EXPECT_EQ(S(info.name), L"C:");
  EXPECT_EQ(info.size, 0u);
  ASSERT_TRUE(info.Find(WString(L"\\\\?\\C:\\")));
  EXPECT_EQ(S(info.name), L"C:");
  EXPECT_FALSE(info.Find(WString(L"Q:\\")));
}

// Stand-ins for the stream functions: Wine has them but reports no streams,
// so the lookup's matching rules are checked against these.
// The walker closes its handle with FindClose, so the fake hands out a real
// find handle (of the file itself).
HANDLE WINAPI FakeFindFirstStream(LPCWSTR path, STREAM_INFO_LEVELS, LPVOID data, DWORD) {
  // Reports the unnamed data stream "::$DATA" with size 100 and returns the find handle of the
  // file itself.
  WIN32_FIND_DATAW unused;
  const HANDLE h = FindFirstFileW(path, &unused);
  auto *d = static_cast<WIN32_FIND_STREAM_DATA *>(data);
  d->StreamSize.QuadPart = 100;
  lstrcpyW(d->cStreamName, L"::$DATA");
  return h;
}
int g_fakeStreamIndex = 0;
BOOL WINAPI FakeFindNextStream(HANDLE, LPVOID data) {
  auto *d = static_cast<WIN32_FIND_STREAM_DATA *>(data);
  // The first call reports one named stream of 42 bytes and later calls report the end, so
  // g_fakeStreamIndex must be reset to 0 before each lookup.
  if (g_fakeStreamIndex++ == 0) {
    d->StreamSize.QuadPart = 42;
    lstrcpyW(d->cStreamName, L":Zone.Identifier:$DATA");
    return TRUE;
  }
  SetLastError(ERROR_HANDLE_EOF);
  return FALSE;
}

// Saves the whole table and restores it in the destructor, so it is restored even when an ASSERT
// leaves the scope early.
class CStreamFunctionsSwap {
 public:
  CStreamFunctionsSwap(CStreamFunctions::FindFirstFn first, CStreamFunctions::FindNextFn next)
      : _saved(g_streamFunctions) {
    g_streamFunctions.findFirst = first;
    g_streamFunctions.findNext = next;
  }
  ~CStreamFunctionsSwap() { g_streamFunctions = _saved; }

 private:
  CStreamFunctions _saved;
};

TEST(EntryLookup, AlternateStreams) {
  EXPECT_NE(g_streamFunctions.findFirst, nullptr) << "looked up at start-up";
  CScratchFolder folder;
  const std::wstring file = folder / L"file.txt";
  WriteBytes(file, "content");
  CFsEntryInfo info;

  // The system's own functions: Wine lists no streams, so a named stream is
  // not found.
  SetLastError(0);
  EXPECT_FALSE(info.Find(W(file + L":s")));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

  {
    // The lookup's matching rules against a stream list the fake provides.
    g_fakeStreamIndex = 0;
    CStreamFunctionsSwap swap(FakeFindFirstStream, FakeFindNextStream);
    // Matching ignores case: "zone.identifier" finds ":Zone.Identifier:$DATA", and the name is
    // reported in the stream's own case without ":$DATA", with the fake's size of 42.
    ASSERT_TRUE(info.Find(W(file + L":zone.identifier")));
    EXPECT_TRUE(info.isAltStream);
    EXPECT_EQ(info.size, 42u);
    EXPECT_EQ(S(info.name), L"file.txt:Zone.Identifier");
    g_fakeStreamIndex = 0;
    ASSERT_TRUE(info.Find(W(file + L":Zone.Identifier:$DATA")));
    EXPECT_EQ(S(info.name), L"file.txt:Zone.Identifier");
    g_fakeStreamIndex = 0;
    SetLastError(0);
    EXPECT_FALSE(info.Find(W(file + L":other")));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  }
  {
    // With no stream functions a named-stream lookup fails with ERROR_CALL_NOT_IMPLEMENTED.
    CStreamFunctionsSwap swap(nullptr, nullptr);
    SetLastError(0);
    EXPECT_FALSE(info.Find(W(file + L":s")));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_CALL_NOT_IMPLEMENTED);
  }
}

TEST(EntryLookup, DirWalkerSkipsDotEntries) {
  CScratchFolder folder;
  WriteBytes(folder / L"a", "1");
  CreateDirectoryW((folder / L"b").c_str(), nullptr);
  CFsDirWalker walker(W(folder.Path() + L"\\"));
  CFsEntryInfo entry;
  std::vector<std::wstring> names;
  while (walker.Next(entry))
    names.push_back(S(entry.name));
  // Sorted because the walk order is not fixed; "." and ".." must not appear.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"a", L"b"}));
}

}  // namespace
