// Packed (encoded) headers and external data: decoded through the folder
// decoder seam with a test decoder (Copy, LZMA, LZMA2 on liblzma).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <lzma.h>

#include "archive/support/header_builder.h"
#include "archive/support/read_archive.h"

namespace {

using NArchive::N7z::C7zDatabase;

// Method ids written into each coder. kUnknownMethod is one the test decoder does not handle (the
// UnknownMethod row expects Unsupported).
constexpr UInt64 kCopy = 0, kLzma = 0x030101, kLzma2 = 0x21, kUnknownMethod = 0x7777;

// Describes one single-coder folder: method, coder properties, packed bytes, unpacked size and the
// optional CRC of the unpacked data.
struct CPackedFolder {
  UInt64 MethodId = kCopy;
  CBytes Props;
  CBytes Packed;
  UInt64 OutSize = 0;
  bool WithCrc = true;
  UInt32 Crc = 0;
};

// Encodes with the liblzma raw encoder, trims the output buffer to outPos, and fills props with
// the filter properties that become the coder property bytes.
CBytes CompressRaw(lzma_vli filterId, const CBytes &in, CBytes &props) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  // dict_size is set after the preset, so the preset's other settings are kept and only the
  // dictionary size, which the properties carry, changes.
  options.dict_size = 1 << 16;
  // liblzma reads a filter chain up to the LZMA_VLI_UNKNOWN terminator.
  lzma_filter filters[2] = {{filterId, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  CBytes out(in.size() * 2 + 1024);
  size_t outPos = 0;
  EXPECT_EQ(lzma_raw_buffer_encode(filters, nullptr, in.data(), in.size(), out.data(), &outPos, out.size()),
            LZMA_OK);
  out.resize(outPos);
  uint32_t propsSize = 0;
  // liblzma gives 5 property bytes for LZMA1 and 1 byte for LZMA2.
  lzma_properties_size(&propsSize, &filters[0]);
  props.resize(propsSize);
  lzma_properties_encode(&filters[0], props.data());
  return out;
}

// OutSize and Crc always describe the plain input. Copy, and any other method including
// kUnknownMethod, stores the input unchanged.
CPackedFolder PackFolder(UInt64 method, const CBytes &plain) {
  CPackedFolder f;
  f.MethodId = method;
  f.OutSize = plain.size();
  f.Crc = CrcOfBytes(plain);
  if (method == kLzma)
    f.Packed = CompressRaw(LZMA_FILTER_LZMA1, plain, f.Props);
  else if (method == kLzma2)
    f.Packed = CompressRaw(LZMA_FILTER_LZMA2, plain, f.Props);
  else
    f.Packed = plain;
  return f;
}

// Writes the id's bytes most significant first, with the minimum count, after a flag byte holding
// that count plus 0x20 when properties follow. Example: 0x030101 gives n = 3 and the bytes 03 01
// 01. The do-while loop makes id 0 still take one byte.
void WriteMethodId(CRecordWriter &w, UInt64 id, bool withProps) {
  Byte bytes[8];
  unsigned n = 0;
  do {
    bytes[n++] = (Byte)id;
    id >>= 8;
  } while (id != 0);
  w.B((Byte)(n | (withProps ? 0x20 : 0)));
  while (n != 0)
    w.B(bytes[--n]);
}

// STREAMS INFO (from k7zPackInfo to its k7zEnd) of single-coder folders.
CBytes StreamsInfo(UInt64 packPos, const std::vector<CPackedFolder> &folders) {
  // The pack part lists the pack position, the folder count and one packed size per folder, closed
  // by a zero.
  CRecordWriter w;
  w.Num(6).Num(packPos).Num(folders.size()).Num(9);
  for (const auto &f : folders)
    w.Num(f.Packed.size());
  w.Num(0);
  // The 0 byte after the folder count says the folders are stored inline. The
  // ExternalByteInPackedStreamsInfo row writes 1 there and expects a header error.
  w.Num(7).Num(11).Num(folders.size()).B(0);
  for (const auto &f : folders) {
    // Every folder has one coder.
    w.Num(1);
    WriteMethodId(w, f.MethodId, !f.Props.empty());
    if (!f.Props.empty())
      w.Num(f.Props.size()).Raw(f.Props);
  }
  // One unpacked size per folder, in folder order.
  w.Num(12);
  for (const auto &f : folders)
    w.Num(f.OutSize);
  // The CRC section is written only if some folder has a CRC. Its 0 byte means "not all defined",
  // followed by one byte of per-folder bits, most significant first.
  bool anyCrc = false;
  for (const auto &f : folders)
    anyCrc = anyCrc || f.WithCrc;
  if (anyCrc) {
    w.Num(10).B(0);
    Byte bits = 0;
    for (size_t i = 0; i < folders.size(); i++)
      if (folders[i].WithCrc)
        bits |= (Byte)(0x80 >> i);
    w.B(bits);
    for (const auto &f : folders)
      if (f.WithCrc)
        w.U32(f.Crc);
  }
  // The first zero closes the folders part, the second the whole streams info.
  w.Num(0);
  w.Num(0);
  return w.Bytes;
}

// The standard archive with its header packed by the given folders,
// stored after the item data.
CBytes PackedHeaderArchive(const std::vector<CPackedFolder> &folders, const CBytes &trailer = {}) {
  // The header folders' bytes follow the standard item data, so their pack position is
  // PackedData.size().
  CHeaderKnobs k;
  CBytes packed = k.PackedData;
  for (const auto &f : folders)
    packed.insert(packed.end(), f.Packed.begin(), f.Packed.end());
  CRecordWriter next;
  // 23 marks the next header as packed. The trailer lets a case put bytes after the streams info.
  next.Num(23).Raw(StreamsInfo(k.PackedData.size(), folders)).Raw(trailer);
  return MakeArchive(packed, next.Bytes);
}

void ExpectStandardItems(const C7zDatabase &db) {
  ASSERT_EQ(db.NumItems(), 3u);
  EXPECT_EQ(db.Items[0].Size, 5u);
  EXPECT_EQ(db.Items[1].Size, 3u);
  EXPECT_TRUE(db.Items[2].IsDir);
  EXPECT_EQ(db.DataStartPosition, 32u);
}

class PackedHeaderMethod : public ::testing::TestWithParam<UInt64> {};

TEST_P(PackedHeaderMethod, DecodesToThePlainHeader) {
  C7zDatabase db;
  // BuildHeader({}) is the plain header of the standard archive, packed here by one folder of the
  // tested method.
  const COutcome o = ReadArchive(PackedHeaderArchive({PackFolder(GetParam(), BuildHeader({}))}), db);
  ASSERT_EQ(o.Read, S_OK);
  EXPECT_FALSE(o.HeaderError || o.Warning || o.Unsupported);
  ExpectStandardItems(db);
}

INSTANTIATE_TEST_SUITE_P(Methods, PackedHeaderMethod, ::testing::Values(kCopy, kLzma, kLzma2));

// Only two bits are needed: the table's test checks IsArchive as always true and Warning as always
// false.
enum Flags : unsigned { kHdrErr = 1, kUnsup = 2 };

// When WithDecoder is false, ReadArchive gets no folder decoder.
struct CPackedCase {
  const char *Name;
  std::function<CBytes()> Make;
  HRESULT Read;
  unsigned Flags;
  bool WithDecoder = true;
};

// Built once and reused by every case.
const CBytes &Plain() {
  static const CBytes plain = BuildHeader({});
  return plain;
}

const CPackedCase kPackedCases[] = {
    {"StrayBytesAfterStreamsInfo", [] { return PackedHeaderArchive({PackFolder(kCopy, Plain())}, {0x00}); },
     S_OK, kHdrErr},
    {"DecodedDataAfterEnd",  // the Copy folder has one packed byte more than it outputs
     [] {
       // The extra packed byte is still copied, so decoded data remains after the header's end.
       CPackedFolder f = PackFolder(kCopy, Plain());
       f.Packed.push_back(0);
       return PackedHeaderArchive({f});
     },
     S_OK, kHdrErr},
    {"FolderCrcMismatch",
     [] {
       // The data is intact but the expected CRC no longer matches it, so the read fails.
       CPackedFolder f = PackFolder(kCopy, Plain());
       f.Crc ^= 1;
       return PackedHeaderArchive({f});
     },
     S_FALSE, kHdrErr},
    {"PackedInsidePacked",
     [] {
       // After decoding, the header again starts with 23 and claims to be packed itself.
       CBytes inner = Plain();
       inner[0] = 23;
       return PackedHeaderArchive({PackFolder(kCopy, inner)});
     },
     S_FALSE, kHdrErr},
    {"TwoBuffers", [] { return PackedHeaderArchive({PackFolder(kCopy, Plain()), PackFolder(kCopy, Plain())}); },
     S_FALSE, kHdrErr},
    {"UnknownMethod",
     [] {
       CPackedFolder f = PackFolder(kCopy, Plain());
       f.MethodId = kUnknownMethod;
       return PackedHeaderArchive({f});
     },
     S_FALSE, kUnsup},
    {"NoDecoderAvailable", [] { return PackedHeaderArchive({PackFolder(kCopy, Plain())}); }, S_FALSE, kUnsup,
     false},
    {"ExternalByteInPackedStreamsInfo",
     [] {
       // The 1 after the folder count marks the folders as external inside a packed-header streams
       // info.
       CRecordWriter next;
       next.Num(23).Num(7).Num(11).Num(1).B(1).Num(0).Num(0);
       return MakeArchive({}, next.Bytes);
     },
     S_FALSE, kHdrErr},
    {"AbsurdOutputSize",  // 20 packed bytes declare 1 TiB of header
     [] {
       // 2^40 bytes of output claimed from 20 packed bytes must be refused before any decoding
       // (checked in the test).
       CPackedFolder f = PackFolder(kCopy, CBytes(20, 1));
       f.OutSize = (UInt64)1 << 40;
       return PackedHeaderArchive({f});
     },
     S_FALSE, kHdrErr},
    {"PackedSizeBeyondStream",  // declares 1 GiB packed, 16 GiB out; the stream holds ~100 bytes
     [] {
       CPackedFolder f = PackFolder(kCopy, CBytes(20, 1));
       CHeaderKnobs k;
       CRecordWriter next;
       // Pack position 8, after the standard item data, then one pack stream of 2^30 bytes.
       next.Num(23).Num(6).Num(8).Num(1).Num(9).Num((UInt64)1 << 30).Num(0);
       // One folder of one coder, declaring 2^34 bytes of output.
       next.Num(7).Num(11).Num(1).B(0).Num(1).B(1).B(0).Num(12).Num((UInt64)1 << 34).Num(0).Num(0);
       CBytes packed = k.PackedData;
       packed.insert(packed.end(), f.Packed.begin(), f.Packed.end());
       return MakeArchive(packed, next.Bytes);
     },
     S_FALSE, kHdrErr},
    {"DecoderDataError",  // Copy folder declares more output than its packed bytes
     [] {
       // The CRC is dropped so the failure comes from the decoder running short. The row expects
       // neither header error nor unsupported.
       CPackedFolder f = PackFolder(kCopy, Plain());
       f.OutSize += 1;
       f.WithCrc = false;
       return PackedHeaderArchive({f});
     },
     S_FALSE, 0},
};

class PackedHeaderFailure : public ::testing::TestWithParam<CPackedCase> {};

TEST_P(PackedHeaderFailure, GivesResultAndFlags) {
  const CPackedCase &c = GetParam();
  C7zDatabase db;
  // Decodes is sampled before the read so the two oversized cases can prove the decoder was never
  // called.
  const int decodesBefore = test7z::g_decoderStats.Decodes;
  const COutcome o = ReadArchive(c.Make(), db, nullptr, c.WithDecoder);
  ASSERT_EQ(o.Open, S_OK);
  EXPECT_EQ(o.Read, c.Read);
  EXPECT_TRUE(o.IsArchive);
  EXPECT_EQ(o.HeaderError, (c.Flags & kHdrErr) != 0);
  EXPECT_EQ(o.Unsupported, (c.Flags & kUnsup) != 0);
  EXPECT_FALSE(o.Warning);
  const std::string name = c.Name;
  // Only these rows must fail from their declared sizes alone, before any decoding.
  if (name == "AbsurdOutputSize" || name == "PackedSizeBeyondStream") {
    EXPECT_EQ(test7z::g_decoderStats.Decodes, decodesBefore) << "refused before decoding";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PackedHeaderFailure, ::testing::ValuesIn(kPackedCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// A packed header whose streams info is only its end marker declares zero folders and reads as an
// empty archive.
TEST(PackedHeader, NoFoldersIsAnEmptyArchive) {
  CRecordWriter next;
  next.Num(23).Num(0);
  C7zDatabase db;
  const COutcome o = ReadArchive(MakeArchive({}, next.Bytes), db);
  EXPECT_EQ(o.Read, S_OK);
  EXPECT_TRUE(o.IsArchive);
  EXPECT_EQ(db.NumItems(), 0u);
}

// Reading one packed header must create exactly one decoder. The read's own result is not checked
// here.
TEST(PackedHeader, OneDecoderPerPackedStreamsRead) {
  const int created = test7z::g_decoderStats.Created;
  C7zDatabase db;
  ReadArchive(PackedHeaderArchive({PackFolder(kLzma, Plain())}), db);
  EXPECT_EQ(test7z::g_decoderStats.Created, created + 1);
}

// Names and attributes stored in two additional-streams buffers.
CBytes ExternalDataArchive(const CBytes &attributeExtra) {
  // The names are written inline here and become buffer 0. The attributes give item 2 the value
  // 0x10, and attributeExtra adds bytes left unread.
  CRecordWriter names;
  names.Name("a.txt").Name("b").Name("d");
  CRecordWriter attributes;
  attributes.U32(0x20).U32(0x20).U32(0x10).Raw(attributeExtra);
  const std::vector<CPackedFolder> folders = {PackFolder(kCopy, names.Bytes),
                                              PackFolder(kCopy, attributes.Bytes)};

  // WithNames false keeps inline names out of the plain header, so names can only come from the
  // buffer.
  CHeaderKnobs k;
  k.WithNames = false;
  CRecordWriter props;
  props.Prop(17, {0x01, 0x00});        // names: external, buffer 0
  props.Prop(21, {0x01, 0x01, 0x01});  // attributes: all defined, external, buffer 1
  k.ExtraFileProps = props.Bytes;
  // The plain header is built with the external-property records and no names.
  CBytes plain = BuildHeader(k);
  // k7zAdditionalStreamsInfo right after k7zHeader.
  CRecordWriter additional;
  // The buffers' pack position is the item data size, matching the order in which their bytes are
  // appended below.
  additional.Num(3).Raw(StreamsInfo(k.PackedData.size(), folders));
  plain.insert(plain.begin() + 1, additional.Bytes.begin(), additional.Bytes.end());
  // Folder bytes go in the same order as the sizes StreamsInfo lists.
  CBytes packed = k.PackedData;
  for (const auto &f : folders)
    packed.insert(packed.end(), f.Packed.begin(), f.Packed.end());
  return MakeArchive(packed, plain);
}

TEST(ExternalData, NamesAndAttributesComeFromTheBuffer) {
  C7zDatabase db;
  const COutcome o = ReadArchive(ExternalDataArchive({}), db);
  ASSERT_EQ(o.Read, S_OK);
  EXPECT_FALSE(o.HeaderError);
  ASSERT_EQ(db.NumItems(), 3u);
  const Byte *name = nullptr;
  UInt64 units = 0;
  ASSERT_TRUE(db.GetName(2, name, units));
  // "d" plus its terminator takes 2 units.
  EXPECT_EQ(units, 2u);
  EXPECT_EQ(name[0], 'd');
  UInt32 attrib = 0;
  ASSERT_TRUE(db.Attrib.Get(2, attrib));
  EXPECT_EQ(attrib, 0x10u);
}

TEST(ExternalData, BufferNotReadToItsEndIsAHeaderError) {
  // The attributes leave 2 bytes of their buffer unread.
  C7zDatabase db;
  // Two extra zero bytes stay unread after the three attributes.
  const COutcome o = ReadArchive(ExternalDataArchive({0x00, 0x00}), db);
  EXPECT_EQ(o.Read, S_OK);
  EXPECT_TRUE(o.HeaderError);
}

}  // namespace
