// Encoding of the 7z header records (see out_header.h).
#include "tools/archive_writer/out_header.h"

namespace N7zOut {

// The sum counts every input stream in the folder. NumPackedStreams then subtracts one per bond,
// since each bond feeds one of these inputs.
UInt32 COutFolder::NumInStreams() const {
  UInt32 total = 0;
  for (const COutCoder &c : coders)
    total += c.numInStreams;
  return total;
}

// Takes the first coder index that no bond names as its coder. Example: with three coders and
// bonds naming coders 1 and 2, the result is 0. When every coder is bound, it falls back to 0.
UInt32 COutFolder::MainCoder() const {
  for (UInt32 i = 0; i < coders.size(); i++) {
    bool bound = false;
    for (const COutBond &b : bonds)
      bound = bound || b.coder == i;
    if (!bound)
      return i;
  }
  return 0;
}

// Counts the bytes needed for id, from 1 to 8. Id 0 still takes one byte; 0x21 takes 1 and
// 0x030101 takes 3.
static unsigned MethodIdSize(UInt64 id) {
  unsigned size = 1;
  while (size < 8 && (id >> (8 * size)) != 0)
    size++;
  return size;
}

// Writes the coder count, then for each coder a flags byte, the method id, the optional stream
// counts and the optional properties. Next come the bonds as (inStream, coder) pairs with no count
// of their own, and last the packed-stream indexes.
void WriteFolder(COutBytes &out, const COutFolder &folder) {
  out.WriteNumber(folder.coders.size());
  for (const COutCoder &coder : folder.coders) {
    const unsigned idSize = coder.idSizeSet ? coder.idSize : MethodIdSize(coder.methodId);
    const bool counts = coder.forceStreamCounts || coder.numInStreams != 1 || coder.numOutStreams != 1;
    // Only the low four bits of idSize reach the flags byte. Bit 0x10 announces the stream counts
    // and bit 0x20 announces the properties.
    Byte flags = Byte(idSize & 0x0F);
    if (counts)
      flags |= 0x10;
    if (!coder.properties.empty())
      flags |= 0x20;
    out.WriteByte(flags);
    // The id is written most significant byte first: 0x030101 with size 3 gives 03 01 01.
    for (unsigned i = idSize; i > 0; i--)  // big-endian
      out.WriteByte(Byte(coder.methodId >> (8 * (i - 1))));
    if (counts) {
      out.WriteNumber(coder.numInStreams);
      out.WriteNumber(coder.numOutStreams);
    }
    if (!coder.properties.empty()) {
      out.WriteNumber(coder.properties.size());
      out.WriteBytes(coder.properties);
    }
  }
  for (const COutBond &bond : folder.bonds) {
    out.WriteNumber(bond.inStream);
    out.WriteNumber(bond.coder);
  }
  if (folder.packedStreams.size() != 1)
    for (UInt32 index : folder.packedStreams)
      out.WriteNumber(index);
}

// Writes the pack position, the number of packed streams, and a kSize list with one size per
// stream. No CRC record is written here.
static void WritePackInfo(COutBytes &out, const COutStreams &s) {
  out.WriteNumber(kPackInfo);
  out.WriteNumber(s.packPos);
  out.WriteNumber(s.packSizes.size());
  out.WriteNumber(kSize);
  for (UInt64 size : s.packSizes)
    out.WriteNumber(size);
  out.WriteNumber(kEnd);
}

static void WriteUnpackInfo(COutBytes &out, const COutStreams &s) {
  out.WriteNumber(kUnpackInfo);
  out.WriteNumber(kFolder);
  out.WriteNumber(s.folders.size());
  // Zero means the folders are written inline rather than stored externally.
  out.WriteByte(0);  // folder records inline
  for (const COutFolder &f : s.folders)
    WriteFolder(out, f);
  // Every folder lists one unpack size per coder, in folder order.
  out.WriteNumber(kCodersUnpackSize);
  for (const COutFolder &f : s.folders)
    for (UInt64 size : f.unpackSizes)
      out.WriteNumber(size);
  // The kCrc record appears only if at least one folder has crcDefined. Folders without a CRC are
  // left out of the digests through the defined vector.
  bool anyCrc = false;
  std::vector<bool> defined;
  std::vector<UInt32> crcs;
  for (const COutFolder &f : s.folders) {
    anyCrc = anyCrc || f.crcDefined;
    defined.push_back(f.crcDefined);
    crcs.push_back(f.crc);
  }
  if (anyCrc) {
    out.WriteNumber(kCrc);
    out.WriteDigests(defined, crcs);
  }
  out.WriteNumber(kEnd);
}

static void WriteSubStreamsInfo(COutBytes &out, const COutStreams &s) {
  out.WriteNumber(kSubStreamsInfo);
  // kNumUnpackStream is left out when every folder holds exactly one item, which a reader then
  // assumes.
  bool allOne = true;
  for (UInt32 n : s.numUnpackStreams)
    allOne = allOne && n == 1;
  if (!allOne) {
    out.WriteNumber(kNumUnpackStream);
    for (UInt32 n : s.numUnpackStreams)
      out.WriteNumber(n);
  }
  // Sizes of all but the last item of each folder.
  bool anySize = false;
  for (UInt32 n : s.numUnpackStreams)
    anySize = anySize || n > 1;
  // Each folder lists the sizes of all its items except the last, whose size follows from the
  // folder size. Example: counts {3, 1} write itemSizes[0] and itemSizes[1], then skip
  // itemSizes[2] and the second folder entirely.
  if (anySize) {
    out.WriteNumber(kSize);
    size_t item = 0;
    for (UInt32 n : s.numUnpackStreams) {
      for (UInt32 j = 0; j + 1 < n; j++)
        out.WriteNumber(s.itemSizes[item + j]);
      item += n;
    }
  }
  // Item CRCs, leaving out single-item folders that carry a folder CRC.
  std::vector<bool> defined;
  std::vector<UInt32> crcs;
  // The running item index counts every item, including those of skipped folders, so itemCrcs is
  // indexed by the item's overall position. Items past the end of itemCrcs are written as
  // undefined with 0. Example: counts {1, 2}, folder 0 with a CRC, and two itemCrcs: folder 0 is
  // skipped, item 1 is defined and item 2 is not.
  size_t item = 0;
  for (size_t f = 0; f < s.numUnpackStreams.size(); f++) {
    const UInt32 n = s.numUnpackStreams[f];
    // The bounds test lets numUnpackStreams be longer than folders; such extra folders count as
    // having no folder CRC.
    const bool folderCrc = f < s.folders.size() && s.folders[f].crcDefined;
    if (!(n == 1 && folderCrc))
      for (UInt32 j = 0; j < n; j++) {
        defined.push_back(item + j < s.itemCrcs.size());
        crcs.push_back(item + j < s.itemCrcs.size() ? s.itemCrcs[item + j] : 0);
      }
    item += n;
  }
  if (!defined.empty()) {
    out.WriteNumber(kCrc);
    out.WriteDigests(defined, crcs);
  }
  out.WriteNumber(kEnd);
}

// Each part is written only when its source vector is non-empty, and kEnd always closes the block.
void WriteStreamsInfo(COutBytes &out, const COutStreams &s) {
  if (!s.packSizes.empty())
    WritePackInfo(out, s);
  if (!s.folders.empty())
    WriteUnpackInfo(out, s);
  if (!s.numUnpackStreams.empty())
    WriteSubStreamsInfo(out, s);
  out.WriteNumber(kEnd);
}

// The member pointers pick which time is written. The record is skipped when no file defines that
// time. Otherwise it holds the defined vector, an inline byte, and one UINT64 per defined file,
// and WriteRecord adds its size in front.
static void WriteTimes(COutBytes &out, UInt64 id, const std::vector<COutFileEntry> &files,
                       bool COutFileEntry::*defined, UInt64 COutFileEntry::*value) {
  std::vector<bool> flags;
  bool any = false;
  for (const COutFileEntry &f : files) {
    flags.push_back(f.*defined);
    any = any || f.*defined;
  }
  if (!any)
    return;
  COutBytes content;
  content.WriteDefinedVector(flags);
  content.WriteByte(0);  // inline, not external
  for (const COutFileEntry &f : files)
    if (f.*defined)
      content.WriteUInt64(f.*value);
  out.WriteRecord(id, content.bytes);
}

void WriteFilesInfo(COutBytes &out, const std::vector<COutFileEntry> &files) {
  out.WriteNumber(kFilesInfo);
  out.WriteNumber(files.size());

  // emptyFile and anti get one entry per file without a stream, not one per file, which is how
  // those vectors are indexed.
  std::vector<bool> emptyStream, emptyFile, anti;
  bool anyEmptyFile = false, anyAnti = false;
  for (const COutFileEntry &f : files) {
    emptyStream.push_back(!f.hasStream);
    if (!f.hasStream) {
      emptyFile.push_back(!f.isDir);
      anti.push_back(f.isAnti);
      anyEmptyFile = anyEmptyFile || !f.isDir;
      anyAnti = anyAnti || f.isAnti;
    }
  }
  // emptyFile is non-empty exactly when some file lacks a stream, and only then is kEmptyStream
  // written. kEmptyFile follows if one of those files is not a directory, and kAnti follows if any
  // is marked anti.
  if (!emptyFile.empty()) {
    COutBytes v;
    v.WriteBitVector(emptyStream);
    out.WriteRecord(kEmptyStream, v.bytes);
    if (anyEmptyFile) {
      COutBytes e;
      e.WriteBitVector(emptyFile);
      out.WriteRecord(kEmptyFile, e.bytes);
    }
    if (anyAnti) {
      COutBytes a;
      a.WriteBitVector(anti);
      out.WriteRecord(kAnti, a.bytes);
    }
  }

  // After an inline byte, each name is written as UTF-16LE with a two-byte zero terminator: "ab"
  // gives 61 00 62 00 00 00.
  if (!files.empty()) {
    COutBytes names;
    names.WriteByte(0);  // inline
    for (const COutFileEntry &f : files) {
      for (WChar c : f.name) {
        names.WriteByte(Byte(UInt16(c)));
        names.WriteByte(Byte(UInt16(c) >> 8));
      }
      names.WriteByte(0);
      names.WriteByte(0);
    }
    out.WriteRecord(kName, names.bytes);
  }

  WriteTimes(out, kCTime, files, &COutFileEntry::cTimeDefined, &COutFileEntry::cTime);
  WriteTimes(out, kATime, files, &COutFileEntry::aTimeDefined, &COutFileEntry::aTime);
  WriteTimes(out, kMTime, files, &COutFileEntry::mTimeDefined, &COutFileEntry::mTime);

  // Attributes follow the same layout as the times, with one UINT32 per defined file.
  std::vector<bool> attribDefined;
  bool anyAttrib = false;
  for (const COutFileEntry &f : files) {
    attribDefined.push_back(f.attribDefined);
    anyAttrib = anyAttrib || f.attribDefined;
  }
  if (anyAttrib) {
    COutBytes a;
    a.WriteDefinedVector(attribDefined);
    a.WriteByte(0);  // inline
    for (const COutFileEntry &f : files)
      if (f.attribDefined)
        a.WriteUInt32(f.attrib);
    out.WriteRecord(kWinAttrib, a.bytes);
  }
  out.WriteNumber(kEnd);
}

std::vector<Byte> BuildPlainHeader(const COutStreams &mainStreams,
                                   const std::vector<COutFileEntry> &files) {
  COutBytes out;
  out.WriteNumber(kHeader);
  // Sub-stream counts alone do not cause the main streams info to be written.
  if (!mainStreams.folders.empty() || !mainStreams.packSizes.empty()) {
    out.WriteNumber(kMainStreamsInfo);
    WriteStreamsInfo(out, mainStreams);
  }
  if (!files.empty())
    WriteFilesInfo(out, files);
  out.WriteNumber(kEnd);
  return out.bytes;
}

// Only the kEncodedHeader id comes before the streams info; the kEnd that WriteStreamsInfo writes
// ends the record.
std::vector<Byte> BuildEncodedHeaderRecord(const COutStreams &headerStreams) {
  COutBytes out;
  out.WriteNumber(kEncodedHeader);
  WriteStreamsInfo(out, headerStreams);
  return out.bytes;
}

}  // namespace N7zOut

