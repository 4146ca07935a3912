// Item grouping, folder coding and header layout (see archive_writer.h).
#include "tools/archive_writer/archive_writer.h"

#include <cstring>

#include "tools/archive_writer/folder_encoder.h"
#include "tools/archive_writer/lzma_encoders.h"

namespace N7zOut {
namespace {

COutFileEntry EntryOf(const CWriteItem &item) {
  COutFileEntry e;
  e.name = item.name;
  // Empty data, folders and anti items get no stream: they join no folder and add no size or CRC
  // to the stream records.
  e.hasStream = !item.data.empty() && !item.isDir && !item.isAnti;
  e.isDir = item.isDir;
  e.isAnti = item.isAnti;
  e.attribDefined = item.attribDefined;
  e.attrib = item.attrib;
  e.cTimeDefined = item.cTimeDefined;
  e.aTimeDefined = item.aTimeDefined;
  e.mTimeDefined = item.mTimeDefined;
  e.cTime = item.cTime;
  e.aTime = item.aTime;
  e.mTime = item.mTime;
  return e;
}

// Indexes of the items with data, grouped into folders: a folder holds
// consecutive items of one method set only.
std::vector<std::vector<size_t>> GroupIntoFolders(const std::vector<CWriteItem> &items,
                                                  const std::vector<COutFileEntry> &files,
                                                  const std::vector<CWriteOptions> &sets) {
  std::vector<std::vector<size_t>> groups;
  UInt64 groupSize = 0;
  UInt32 groupSet = 0;
  for (size_t i = 0; i < items.size(); i++) {
    // Items without a stream are skipped without closing the group, so an empty file between two
    // files leaves both in one solid folder.
    if (!files[i].hasStream)
      continue;
    const CWriteOptions &options = sets[items[i].methodSet];
    // The block-size test looks at the size before this item joins, so a folder can exceed
    // solidBlockSize by one item. With a limit of 100 and items of 60, 60 and 60 bytes, the first
    // two share a folder of 120 and the third starts the next.
    const bool startNew = groups.empty() || !options.solid || items[i].methodSet != groupSet ||
                          (options.solidBlockSize != 0 && groupSize >= options.solidBlockSize);
    groupSet = items[i].methodSet;
    if (startNew) {
      groups.emplace_back();
      groupSize = 0;
    }
    groups.back().push_back(i);
    groupSize += items[i].data.size();
  }
  return groups;
}

// The header as an LZMA folder placed at `packPos`.
HRESULT PackHeader(const std::vector<Byte> &header, EMethod method, UInt64 packPos,
                   std::vector<Byte> &packed, std::vector<Byte> &record) {
  // BCJ2 is refused because only the first pack stream is taken as the packed header below.
  if (method == EMethod::kBcj2)
    return E_INVALIDARG;
  CWriteOptions headerOptions;
  headerOptions.method = method;
  headerOptions.level = 5;
  // The dictionary is at least 1 MiB, and the header size when that is larger.
  headerOptions.dictSize = UInt32(header.size() < (1u << 20) ? (1u << 20) : header.size());
  headerOptions.folderCrc = true;  // readers check the packed header against it
  CEncodedFolder encoded;
  RETURN_IF_NOT_OK(EncodeFolder(header.data(), header.size(), {header.size()}, headerOptions, encoded));
  COutStreams streams;
  // The header folder's pack stream starts at packPos, which the caller sets to the body size so
  // it lies right after the item streams.
  streams.packPos = packPos;
  streams.packSizes.push_back(encoded.packStreams[0].size());
  streams.folders.push_back(encoded.folder);
  packed = encoded.packStreams[0];
  record = BuildEncodedHeaderRecord(streams);
  return S_OK;
}

}  // namespace

HRESULT BuildArchiveParts(const std::vector<CWriteItem> &items, const CWriteOptions &options,
                          CArchiveParts &parts) {
  return BuildArchiveParts(items, std::vector<CWriteOptions>{options}, parts);
}

HRESULT BuildArchiveParts(const std::vector<CWriteItem> &items,
                          const std::vector<CWriteOptions> &sets, CArchiveParts &parts,
                          const WriteProgressFunction &progress) {
  parts = CArchiveParts();
  // Every methodSet must index a set; the first invalid item aborts with E_INVALIDARG and leaves
  // parts partly filled.
  if (sets.empty())
    return E_INVALIDARG;
  for (const CWriteItem &item : items) {
    if (item.methodSet >= sets.size())
      return E_INVALIDARG;
    parts.files.push_back(EntryOf(item));
  }
  const CWriteOptions &options = sets[0];  // the header's options

  UInt64 total = 0;
  // Progress totals only the bytes that go into folders.
  for (size_t i = 0; i < items.size(); i++)
    if (parts.files[i].hasStream)
      total += items[i].data.size();
  CInputProgress consumed(total, progress);
  consumed.Start();
  for (const std::vector<size_t> &group : GroupIntoFolders(items, parts.files, sets)) {
    std::vector<Byte> joined;
    std::vector<UInt64> memberEnds;
    const Byte *data;
    size_t size;
    // A single-item folder is encoded straight from the item's buffer. Several items are joined
    // with cumulative member ends, e.g. sizes 160 and 120 give ends 160 and 280.
    if (group.size() == 1) {
      data = items[group[0]].data.data();
      size = items[group[0]].data.size();
      memberEnds.push_back(size);
    } else {
      for (size_t i : group) {
        joined.insert(joined.end(), items[i].data.begin(), items[i].data.end());
        memberEnds.push_back(joined.size());
      }
      data = joined.data();
      size = joined.size();
    }
    CEncodedFolder encoded;
    consumed.BeginFolder(size);
    RETURN_IF_NOT_OK(EncodeFolder(data, size, memberEnds, sets[items[group[0]].methodSet], encoded,
                                  &consumed));
    consumed.EndFolder();
    // Pack streams are appended in folder order, so packSizes and body stay aligned stream by
    // stream.
    for (const std::vector<Byte> &stream : encoded.packStreams) {
      parts.mainStreams.packSizes.push_back(stream.size());
      parts.body.insert(parts.body.end(), stream.begin(), stream.end());
    }
    parts.mainStreams.folders.push_back(encoded.folder);
    parts.mainStreams.numUnpackStreams.push_back(UInt32(group.size()));
    // Sizes and CRCs follow the group order, which is the items' own order within each folder.
    for (size_t i : group) {
      parts.mainStreams.itemSizes.push_back(items[i].data.size());
      parts.mainStreams.itemCrcs.push_back(Crc32(items[i].data));
    }
  }

  consumed.Finish();
  if (items.empty())
    return S_OK;  // the empty archive: start record only
  const std::vector<Byte> header = BuildPlainHeader(parts.mainStreams, parts.files);
  if (!options.packHeader) {
    parts.nextHeader = header;
    return S_OK;
  }
  std::vector<Byte> packed;
  // The packed header bytes go to the end of the body, and nextHeader becomes the short record
  // that points at them.
  RETURN_IF_NOT_OK(PackHeader(header, options.headerMethod, parts.body.size(), packed, parts.nextHeader));
  parts.body.insert(parts.body.end(), packed.begin(), packed.end());
  return S_OK;
}

HRESULT WriteArchive(const std::vector<CWriteItem> &items, const CWriteOptions &options,
                     std::vector<Byte> &archive) {
  return WriteArchive(items, std::vector<CWriteOptions>{options}, archive);
}

HRESULT WriteArchive(const std::vector<CWriteItem> &items, const std::vector<CWriteOptions> &sets,
                     std::vector<Byte> &archive, const WriteProgressFunction &progress) {
  CArchiveParts parts;
  RETURN_IF_NOT_OK(BuildArchiveParts(items, sets, parts, progress));
  archive = MakeArchive(parts.body, parts.nextHeader);
  return S_OK;
}

UString NameFromUtf8(const char *utf8) {
  UString out;
  const Byte *p = reinterpret_cast<const Byte *>(utf8);
  const Byte *end = p + std::strlen(utf8);
  while (p < end) {
    UInt32 c = *p++;
    // The lead byte sets how many continuation bytes follow. A stray continuation byte, or a
    // sequence cut off by the end, becomes one U+FFFD, and decoding resumes at the next byte.
    int extra = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || end - p < extra) {
      out.push_back(WChar(0xFFFD));
      continue;
    }
    if (extra > 0)
      c &= 0x3Fu >> extra;  // payload bits of the lead byte
    bool ok = true;
    // Continuation bytes are consumed even when one is bad, so a broken sequence yields a single
    // U+FFFD.
    for (int i = 0; i < extra; i++, p++) {
      ok = ok && (*p & 0xC0) == 0x80;
      c = (c << 6) | (*p & 0x3F);
    }
    if (!ok || c > 0x10FFFF) {
      out.push_back(WChar(0xFFFD));
    } else if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(WChar(0xD800 + (c >> 10)));
      out.push_back(WChar(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(WChar(c));
    }
  }
  return out;
}

}  // namespace N7zOut
