// Writes a whole 7z archive from a list of items: groups the items with
// data into folders (one per item, or solid blocks), codes each folder with
// the chosen coder graph, and writes the header, plain or LZMA-packed.
//
// Items are written in the order given; empty files, directories and
// anti-items carry no data. Names are UTF-16 paths with '/' or '\'
// between their parts.
#pragma once

#include <vector>

#include "tools/archive_writer/input_progress.h"
#include "tools/archive_writer/out_header.h"
#include "tools/archive_writer/write_options.h"

namespace N7zOut {

struct CWriteItem {
  UString name;
  std::vector<Byte> data;
  bool isDir = false;
  bool isAnti = false;  // a deletion marker (file or directory, no data)
  bool attribDefined = false;
  UInt32 attrib = 0;  // Windows attribute bits
  // FILETIME values: 100 ns units since 1601-01-01 UTC.
  bool cTimeDefined = false, aTimeDefined = false, mTimeDefined = false;
  UInt64 cTime = 0, aTime = 0, mTime = 0;
  // Index into the method sets of WriteArchive (0 with one set of options).
  UInt32 methodSet = 0;
};

// The archive's parts before they are laid out, for tests that want to
// change one thing and lay it out themselves (N7zOut::MakeArchive).
struct CArchiveParts {
  std::vector<Byte> body;        // packed streams, in order
  std::vector<Byte> nextHeader;  // plain header or encoded-header record
  COutStreams mainStreams;
  std::vector<COutFileEntry> files;
};

HRESULT BuildArchiveParts(const std::vector<CWriteItem> &items, const CWriteOptions &options,
                          CArchiveParts &parts);

// The finished archive: start record, packed streams, next header.
HRESULT WriteArchive(const std::vector<CWriteItem> &items, const CWriteOptions &options,
                     std::vector<Byte> &archive);

// With several method sets (e.g. x86 + LZMA2 for PE files, plain LZMA2 for
// the rest): each item names its set, a folder holds consecutive items of
// one set, so items of one set belong together in the list. The header
// options (packHeader, headerMethod) come from set 0. An item naming a set
// that does not exist gives E_INVALIDARG.
//
// `progress`, when given, hears how much of the items' data the
// compressors have taken in, out of the sum of all data sizes: from the
// compressing threads, one call at a time, never decreasing, and last with
// the total once every folder is coded (see input_progress.h).
HRESULT BuildArchiveParts(const std::vector<CWriteItem> &items,
                          const std::vector<CWriteOptions> &sets, CArchiveParts &parts,
                          const WriteProgressFunction &progress = {});
HRESULT WriteArchive(const std::vector<CWriteItem> &items, const std::vector<CWriteOptions> &sets,
                     std::vector<Byte> &archive, const WriteProgressFunction &progress = {});

// UTF-8 to the UTF-16 of item names (test and tool convenience; invalid
// sequences become U+FFFD).
UString NameFromUtf8(const char *utf8);

}  // namespace N7zOut
