// Pack jobs that must fail: each with a message that says why, and without
// leaving an output file behind or touching an older installer of the same
// name.
#include <gtest/gtest.h>

#include "packer/pack_job_fixture.h"

namespace packtest {
namespace {

// Creates a payload file; false when this file system cannot hold the name
// (the case is then skipped rather than failed).
bool TryPayloadFile(const fs::path &root, const std::string &utf8Name) {
  const fs::path path = root / "payload" / fs::u8path(utf8Name);
  {
    std::ofstream out(path, std::ios::binary);
    out << "x";
    if (!out.good())
      return false;
  }
  // Windows makes "name." into "name" and "CON" into the console: only a
  // directory entry with exactly this name is a real case.
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator(path.parent_path(), ec))
    if (entry.path().filename() == path.filename())
      return true;
  return false;
}

struct CErrorCase {
  const char *name;
  // Prepares the failing job; false to skip.
  bool (*prepare)(const fs::path &root, CPackOptions &options);
  std::vector<std::string> messageParts;
  bool outputFolderExists;
};

const CErrorCase kErrors[] = {
    {"MoreThan20Files",
     [](const fs::path &root, CPackOptions &) {
       for (int i = 0; i < 21; i++)
         if (!TryPayloadFile(root, "file" + std::to_string(i) + ".bin"))
           return false;
       return true;
     },
     {"more than 20"}, true},
    {"DeviceName", [](const fs::path &root, CPackOptions &) { return TryPayloadFile(root, "CON"); },
     {"unsafe item name", "device"}, true},
    {"DeviceNameWithExtension", [](const fs::path &root, CPackOptions &) { return TryPayloadFile(root, "lpt3.log"); },
     {"unsafe item name", "device"}, true},
    {"Colon", [](const fs::path &root, CPackOptions &) { return TryPayloadFile(root, "a:b"); },
     {"unsafe item name", "colon"}, true},
    {"TrailingDot", [](const fs::path &root, CPackOptions &) { return TryPayloadFile(root, "name."); },
     {"unsafe item name", "trailing"}, true},
    {"TrailingSpace", [](const fs::path &root, CPackOptions &) { return TryPayloadFile(root, "name "); },
     {"unsafe item name", "trailing"}, true},
    {"ForbiddenCharacter", [](const fs::path &root, CPackOptions &) { return TryPayloadFile(root, "a<b"); },
     {"unsafe item name", "forbids"}, true},
    {"UnsafeNameInSubfolder",
     [](const fs::path &root, CPackOptions &) {
       fs::create_directories(root / "payload" / "sub");
       return TryPayloadFile(root, "sub/nul.txt");
     },
     {"unsafe item name", "device"}, true},
    {"CharacterAboveLatin1",
     [](const fs::path &root, CPackOptions &) { return TryPayloadFile(root, "\xd0\xb6.txt"); },  // U+0436
     {"character"}, true},
    {"NamesTooLongForTheTable",
     [](const fs::path &root, CPackOptions &) {
       // 20 files of 210 characters: 4200 together, the table holds 4096.
       for (int i = 0; i < 20; i++) {
         std::string name = std::to_string(100 + i);
         name += std::string(210 - name.size(), 'n');
         if (!TryPayloadFile(root, name))
           return false;
       }
       return true;
     },
     {"too long", "4200", "4096"}, true},
    {"ConfigFileError",
     [](const fs::path &root, CPackOptions &options) {
       WriteText(root / "setup.cfg", "Title=\"fine\"\n; a comment\nProgress \"no\"\n");
       options.ConfigFile = (root / "setup.cfg").u8string();
       return TryPayloadFile(root, "a.txt");
     },
     {"setup.cfg", "line 3"}, true},
    {"ConfigOptionError",
     [](const fs::path &root, CPackOptions &options) {
       options.ConfigPairs = {{"Title", "ok"}, {"Progress", "bad\xff"}};
       return TryPayloadFile(root, "a.txt");
     },
     {"configuration", "Progress", "UTF-8"}, true},
    {"MissingConfigFile",
     [](const fs::path &root, CPackOptions &options) {
       options.ConfigFile = (root / "absent.cfg").u8string();
       return TryPayloadFile(root, "a.txt");
     },
     {"cannot read the configuration file", "absent.cfg"}, true},
    {"OutputInMissingFolder",
     [](const fs::path &root, CPackOptions &options) {
       options.Output = (root / "no_such_folder" / "Setup.exe").u8string();
       return TryPayloadFile(root, "a.txt");
     },
     {"cannot write", "no_such_folder"}, false},
    {"StubWithoutTableSection",
     [](const fs::path &root, CPackOptions &) {
       WriteBytes(root / "stub.exe", MakeStubImage(false));
       return TryPayloadFile(root, "a.txt");
     },
     {"no digest table section"}, true},
    {"StubNotAnExecutable",
     [](const fs::path &root, CPackOptions &) {
       WriteText(root / "stub.exe", "not a program");
       return TryPayloadFile(root, "a.txt");
     },
     {"not a Windows executable"}, true},
    {"MissingStub",
     [](const fs::path &root, CPackOptions &options) {
       options.StubPath = (root / "absent_stub.exe").u8string();
       return TryPayloadFile(root, "a.txt");
     },
     {"cannot read the stub", "absent_stub.exe"}, true},
    {"StubTooLargeForTheArchiveSearch",
     [](const fs::path &root, CPackOptions &) {
       // Fails only in the final check, after the file was written: the
       // stub's reader looks for the archive within its first 8 MiB.
       WriteBytes(root / "stub.exe", MakeStubImage(true, 9u << 20));
       return TryPayloadFile(root, "a.txt");
     },
     {"failed its check", "8 MiB"}, true},
    {"EmptyPayload", [](const fs::path &, CPackOptions &) { return true; }, {"no file"}, true},
};

class PackErrors : public CPackJobTest, public ::testing::WithParamInterface<CErrorCase> {};

TEST_P(PackErrors, FailWithAReasonAndNoOutput) {
  const CErrorCase &c = GetParam();
  if (!c.prepare(Root, Options))
    GTEST_SKIP() << "this file system cannot hold the name";
  const fs::path output = fs::u8path(Options.Output);

  std::string error;
  EXPECT_FALSE(Pack(&error));
  for (const std::string &part : c.messageParts)
    EXPECT_NE(error.find(part), std::string::npos) << "\"" << part << "\" not in: " << error;
  EXPECT_FALSE(fs::exists(output));

  // An installer from an earlier run stays as it was.
  if (c.outputFolderExists) {
    const std::vector<Byte> older = {'o', 'l', 'd'};
    WriteBytes(output, older);
    std::string again;
    EXPECT_FALSE(Pack(&again));
    EXPECT_EQ(again, error);
    EXPECT_EQ(ReadBytes(output), older);
  }
  // Nor is anything else left beside it.
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator(output.parent_path(), ec))
    EXPECT_EQ(entry.path().u8string().find(".partial"), std::string::npos) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Cases, PackErrors, ::testing::ValuesIn(kErrors),
                         [](const ::testing::TestParamInfo<CErrorCase> &info) { return info.param.name; });

}  // namespace
}  // namespace packtest
