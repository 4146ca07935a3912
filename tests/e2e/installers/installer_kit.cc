/*
 * Assembles test installers from chosen parts: archive items with their SHA-512 table entries,
 * optional configuration text, and an archive that may be deliberately altered. CInstallerParts
 * collects items and the matching digest table, ArchiveOf or ArchiveWithChangedHeader turns the
 * items into archive bytes, and InstallerImage joins a copy of the stub, its patched digest table,
 * the configuration block and those bytes. The setup program and stub are each read from disk once
 * per process and shared.
 */
#include "installer_kit.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/sha512.h"
#include "test_support.h"
#include "tools/packer/config_text.h"
#include "tools/packer/item_names.h"

namespace {

std::vector<Byte> FileBytes(const std::wstring &path) {
  const std::string bytes = ReadBytes(path);
  return std::vector<Byte>(bytes.begin(), bytes.end());
}

// The build gives host paths; the host's root is drive Z: under Wine.
std::wstring HostPath(const char *path) {
  std::wstring result = L"Z:";
  for (const char *p = path; *p; p++)
    result += *p == '/' ? L'\\' : (wchar_t)(unsigned char)*p;
  return result;
}

}  // namespace

const std::vector<Byte> &SetupProgramBytes() {
  // Read on first use and kept for the whole process; a missing file yields an empty vector.
  static const std::vector<Byte> bytes = FileBytes(HostPath(QF_SETUP_PROGRAM_PATH));
  return bytes;
}

const std::vector<Byte> &StubBytes() {
  static const std::vector<Byte> bytes = FileBytes(StubPath());
  return bytes;
}

std::vector<Byte> RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Byte> data(size);
  for (Byte &b : data)
    b = (Byte)random();
  return data;
}

CDigestEntry EntryFor(const std::u16string &name, const std::vector<Byte> &data) {
  CDigestEntry entry;
  entry.Name = ReportedItemName(name);
  CSha512 hash;
  UInt32 length = 0;
  // A hashing failure only records a test failure; the entry is still returned, with whatever
  // digest it holds.
  EXPECT_TRUE(hash.Init() && hash.Update(data.data(), data.size()) && hash.Final(entry.Digest, &length));
  return entry;
}

N7zOut::CWriteItem FileItem(const std::u16string &name, const std::vector<Byte> &data, UInt32 attrib) {
  N7zOut::CWriteItem item;
  item.name.assign(name.begin(), name.end());
  item.data = data;
  // Attributes are always marked defined, so the default 0 is written as an explicit value.
  item.attribDefined = true;
  item.attrib = attrib;
  return item;
}

N7zOut::CWriteItem FolderItem(const std::u16string &name) {
  N7zOut::CWriteItem item;
  item.name.assign(name.begin(), name.end());
  item.isDir = true;
  item.attribDefined = true;
  item.attrib = FILE_ATTRIBUTE_DIRECTORY;
  return item;
}


CInstallerParts::CInstallerParts() {
  // Fast settings: the tests build many installers; a folder per item so
  // that one item's header can be changed without touching the others.
  options.method = N7zOut::EMethod::kLzma;
  options.level = 1;
  options.solid = false;
  // Every parts object starts with the setup program and, through Add, its table entry, so both
  // lists begin with it.
  Add(FileItem(u"SetupQuellfield.exe", SetupProgramBytes()));
}

void CInstallerParts::Add(const N7zOut::CWriteItem &item, bool inTable) {
  items.push_back(item);
  // Folders never get a table entry, even with inTable true.
  if (inTable && !item.isDir) {
    const std::u16string name(item.name.begin(), item.name.end());
    table.push_back(EntryFor(name, item.data));
  }
}

std::vector<Byte> ArchiveOf(const CInstallerParts &parts) {
  std::vector<Byte> archive;
  const HRESULT result = N7zOut::WriteArchive(parts.items, parts.options, archive);
  EXPECT_EQ(result, S_OK) << "archive writer";
  // On writer failure the empty result lets callers detect it, as the archive rows do with
  // ASSERT_FALSE.
  return result == S_OK ? archive : std::vector<Byte>();
}

std::vector<Byte> ArchiveWithChangedHeader(const CInstallerParts &parts, void (*change)(N7zOut::CArchiveParts &)) {
  N7zOut::CWriteOptions plain = parts.options;
  // An unpacked header keeps the folder and CRC fields editable as plain structures before the
  // archive is laid out again.
  plain.packHeader = false;
  N7zOut::CArchiveParts archive;
  const HRESULT result = N7zOut::BuildArchiveParts(parts.items, plain, archive);
  EXPECT_EQ(result, S_OK) << "archive writer";
  if (result != S_OK)
    return {};
  change(archive);
  return N7zOut::MakeArchive(archive.body, N7zOut::BuildPlainHeader(archive.mainStreams, archive.files));
}

std::vector<Byte> InstallerImage(const CInstallerParts &parts, const std::vector<Byte> &archive) {
  std::vector<Byte> image = StubBytes();
  size_t offset = 0;
  std::string error;
  // The table is written in place at the offset found in the stub copy, so the image size is
  // unchanged before the appends.
  if (!FindDigestTable(image, &offset, &error) || !WriteDigestTable(image, offset, parts.table, &error)) {
    ADD_FAILURE() << "digest table: " << error;
    return {};
  }
  if (!parts.configText.empty()) {
    const std::string block = BuildConfigBlock(parts.configText);
    image.insert(image.end(), block.begin(), block.end());
  }
  // An empty archive gives just the stub with its table (and any block), the shape used when the
  // archive sits in a companion file.
  image.insert(image.end(), archive.begin(), archive.end());
  return image;
}
