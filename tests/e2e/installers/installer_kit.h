// Builds installers the way the packer lays them out (stub with its digest
// table, configuration block, archive), but from parts the test chooses:
// table entries need not match the archive, the archive may be one the
// packer would never write.
#pragma once

#include <string>
#include <vector>

#include "tools/archive_writer/archive_writer.h"
#include "tools/packer/digest_table_writer.h"

// The recording installer program (SetupQuellfield.exe) and the stub of
// this build, as bytes.
const std::vector<Byte> &SetupProgramBytes();
const std::vector<Byte> &StubBytes();

std::vector<Byte> RandomBytes(size_t size, unsigned seed);

// A table entry for `name` with the SHA-512 of `data`.
CDigestEntry EntryFor(const std::u16string &name, const std::vector<Byte> &data);

// An archive item holding `data`; `name` may use "/" or "\".
N7zOut::CWriteItem FileItem(const std::u16string &name, const std::vector<Byte> &data, UInt32 attrib = 0);
N7zOut::CWriteItem FolderItem(const std::u16string &name);

// The name under which the stub's archive reader reports an item ("/"
// becomes "\"), which is the name its table must hold.
std::u16string Reported(const std::u16string &name);

// The parts of one installer. `items` starts with the installer program;
// `table` starts with its entry.
struct CInstallerParts {
  std::vector<N7zOut::CWriteItem> items;
  std::vector<CDigestEntry> table;
  std::string configText;  // empty: no block
  N7zOut::CWriteOptions options;

  CInstallerParts();
  // Adds an item and, unless `inTable` is false, its table entry.
  void Add(const N7zOut::CWriteItem &item, bool inTable = true);
};

// The archive of the parts, or an empty vector (with a test failure).
std::vector<Byte> ArchiveOf(const CInstallerParts &parts);

// The archive laid out from a changed header: the parts are built plain
// (unpacked header), `change` edits their description, and the result is
// laid out again with correct start-record CRCs.
std::vector<Byte> ArchiveWithChangedHeader(const CInstallerParts &parts,
                                           void (*change)(N7zOut::CArchiveParts &));

// Stub with the table written, the configuration block, then `archive`.
std::vector<Byte> InstallerImage(const CInstallerParts &parts, const std::vector<Byte> &archive);
