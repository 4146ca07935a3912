// The registered coders: what start-up put into the program's registry, what
// MakeCoder creates for each method id, and the filter adaptor around the
// real converters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

#include "common/stream_utils.h"
#include "compress/bcj2/bcj2_decoder.h"
#include "compress/branch/bcj_filter.h"
#include "compress/branch/branch_convert.h"
#include "compress/branch/branch_filter.h"
#include "compress/codec_registry.h"
#include "compress/codec_table.h"
#include "compress/copy/pass_through_coder.h"
#include "compress/delta/delta_filter.h"
#include "compress/filter_adaptor.h"
#include "compress/lzma2_decoder.h"
#include "compress/lzma_decoder.h"

namespace {

using Bytes = std::vector<Byte>;

// One row per record the program registered at start-up, checked field by field against
// g_CodecRegistry.
struct CExpectedRecord {
  const char *Name;
  UInt64 Id;
  bool HasEncoder;
  UInt32 StreamCount;
  bool IsInPlaceFilter;
};

// Row i of expected must match Records[i], so a change in registration order fails here even if
// the set of coders is the same.
TEST(CodecTable, StartUpRegisteredTheElevenInOrder) {
  const CExpectedRecord expected[] = {
      {"BCJ2", 0x0303011B, false, 4, false}, {"BCJ", 0x03030103, false, 1, true},
      {"PPC", 0x03030205, true, 1, true},    {"IA64", 0x03030401, true, 1, true},
      {"ARM", 0x03030501, true, 1, true},    {"ARMT", 0x03030701, true, 1, true},
      {"SPARC", 0x03030805, true, 1, true},  {"Copy", 0x00, true, 1, false},
      {"Delta", 0x03, false, 1, true},       {"LZMA2", 0x21, false, 1, false},
      {"LZMA", 0x030101, false, 1, false},
  };
  // The ASSERT stops the test on a wrong count before the loop can index past the end of either
  // array.
  ASSERT_EQ(g_CodecRegistry.Count, 11u);
  for (UInt32 i = 0; i < 11; i++) {
    const CCodecRecord &record = *g_CodecRegistry.Records[i];
    SCOPED_TRACE(expected[i].Name);
    EXPECT_STREQ(record.Name, expected[i].Name);
    EXPECT_EQ(record.Id, expected[i].Id);
    // Every record can decode; only the five branch filters, PPC to SPARC, and Copy have an
    // encoder.
    EXPECT_NE(record.MakeDecoder, nullptr);
    EXPECT_EQ(record.MakeEncoder != nullptr, expected[i].HasEncoder);
    EXPECT_EQ(record.StreamCount, expected[i].StreamCount);
    EXPECT_EQ(record.IsInPlaceFilter, expected[i].IsInPlaceFilter);
  }
  // Copy is its own inverse: one factory for both directions.
  EXPECT_EQ(g_CodecRegistry.Records[7]->MakeDecoder, g_CodecRegistry.Records[7]->MakeEncoder);
}

// What MakeCoder must produce: kNone means no coder and kBcj2 a multi-stream coder. kBcj, kBranch
// and kDelta mean a CFilterAdaptor around that filter; the rest are plain stream coders.
enum class Kind { kNone, kLzma, kLzma2, kCopy, kBcj2, kBcj, kBranch, kDelta };

struct CMakeCase {
  const char *Name;
  UInt64 Id;
  bool Encode;
  Kind Made;
  BranchConvertFn Convert;  // for kBranch: the converter the filter must use
};

void PrintTo(const CMakeCase &c, std::ostream *os) { *os << c.Name; }

// Ids are matched whole: 0x0101 without the leading 0x03 finds nothing. A direction with no
// factory gives kNone.
const CMakeCase kMakeCases[] = {
    {"Bcj2", 0x0303011B, false, Kind::kBcj2, nullptr},
    {"Bcj", 0x03030103, false, Kind::kBcj, nullptr},
    {"BcjHasNoEncoder", 0x03030103, true, Kind::kNone, nullptr},
    {"Ppc", 0x03030205, false, Kind::kBranch, PpcConvert},
    {"PpcEncoder", 0x03030205, true, Kind::kBranch, PpcConvert},
    {"Ia64", 0x03030401, false, Kind::kBranch, Ia64Convert},
    {"Arm", 0x03030501, false, Kind::kBranch, ArmConvert},
    {"ArmThumb", 0x03030701, false, Kind::kBranch, ArmThumbConvert},
    {"SparcEncoder", 0x03030805, true, Kind::kBranch, SparcConvert},
    {"Copy", 0x00, false, Kind::kCopy, nullptr},
    {"CopyEncoder", 0x00, true, Kind::kCopy, nullptr},
    {"Delta", 0x03, false, Kind::kDelta, nullptr},
    {"Lzma2", 0x21, false, Kind::kLzma2, nullptr},
    {"Lzma", 0x030101, false, Kind::kLzma, nullptr},
    {"LzmaHasNoEncoder", 0x030101, true, Kind::kNone, nullptr},
    {"UnknownId", 0x04010, false, Kind::kNone, nullptr},
    {"LzmaIdWithoutPrefix", 0x0101, false, Kind::kNone, nullptr},
};

class CodecTableMake : public testing::TestWithParam<CMakeCase> {};

// For each row, checks the flags MakeCoder writes and the concrete type behind Coder, MultiCoder
// or the adaptor's filter.
TEST_P(CodecTableMake, CreatesTheRegisteredCoder) {
  const CMakeCase &c = GetParam();
  CNewCoder out;
  ASSERT_EQ(MakeCoder(c.Id, c.Encode, &out), S_OK);
  EXPECT_FALSE(out.IsForeign);
  // Only the three filter kinds set IsInPlaceFilter, and only BCJ2 reports four streams.
  const bool isFilter = c.Made == Kind::kBcj || c.Made == Kind::kBranch || c.Made == Kind::kDelta;
  EXPECT_EQ(out.IsInPlaceFilter, isFilter);
  EXPECT_EQ(out.StreamCount, c.Made == Kind::kBcj2 ? 4u : 1u);
  EXPECT_EQ((bool)out.MultiCoder, c.Made == Kind::kBcj2);
  // On a hit exactly one of Coder and MultiCoder is set; on a miss neither is.
  EXPECT_EQ((bool)out.Coder, c.Made != Kind::kNone && c.Made != Kind::kBcj2);

  IStreamCoder *coder = out.Coder.Get();
  // The cast fails for every coder that is not a filter, so adaptor doubles as the filter check.
  auto *adaptor = dynamic_cast<CFilterAdaptor *>(coder);
  EXPECT_EQ(adaptor != nullptr, isFilter);
  if (adaptor) {
    EXPECT_EQ(adaptor->IsEncoding(), c.Encode);
  }
  // The inner filter is reached only through the adaptor; for coders that are not filters it stays
  // null.
  IBufferFilter *filter = adaptor ? adaptor->Filter() : nullptr;
  switch (c.Made) {
    case Kind::kNone:
      break;
    case Kind::kLzma:
      EXPECT_NE(dynamic_cast<NCompress::CLzmaDecoder *>(coder), nullptr);
      break;
    case Kind::kLzma2:
      EXPECT_NE(dynamic_cast<NCompress::CLzma2Decoder *>(coder), nullptr);
      break;
    case Kind::kCopy:
      EXPECT_NE(dynamic_cast<CPassThroughCoder *>(coder), nullptr);
      break;
    case Kind::kBcj2:
      EXPECT_NE(dynamic_cast<CBcj2Decoder *>(out.MultiCoder.Get()), nullptr);
      break;
    case Kind::kBcj:
      EXPECT_NE(dynamic_cast<CBcjFilter *>(filter), nullptr);
      break;
    case Kind::kBranch:
      EXPECT_NE(dynamic_cast<CBranchFilter *>(filter), nullptr);
      break;
    case Kind::kDelta:
      EXPECT_NE(dynamic_cast<CDeltaFilter *>(filter), nullptr);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CodecTableMake, testing::ValuesIn(kMakeCases),
                         [](const testing::TestParamInfo<CMakeCase> &info) { return std::string(info.param.Name); });

// A branch record's coder, read from in pull mode in small pieces, gives
// what its converter gives over the whole buffer at once, in the record's
// direction.
Bytes NoiseBytes(size_t size) {
  Bytes data(size);
  // A fixed-seed xorshift generator, so every run sees the same bytes and the same one-shot
  // conversion.
  UInt32 x = 0x12345678;
  for (Byte &b : data) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = (Byte)x;
  }
  return data;
}

void CheckBranchRecord(const CMakeCase &c) {
  SCOPED_TRACE(c.Name);
  const Bytes data = NoiseBytes(20000);
  Bytes oneShot = data;
  // The reference is the converter's own result over the whole buffer at once, starting at ip 0 in
  // the record's direction.
  const UInt32 done = c.Convert(oneShot.data(), (UInt32)oneShot.size(), 0, c.Encode);
  // A nonzero count and a changed buffer show the noise holds instructions to convert; otherwise
  // the comparison below would prove nothing.
  ASSERT_GT(done, 0u);
  ASSERT_NE(oneShot, data);  // the pattern holds instructions to convert

  CNewCoder out;
  ASSERT_EQ(MakeCoder(c.Id, c.Encode, &out), S_OK);
  // The coder is driven in pull mode: IBufSizeSink sizes its input buffer, IInStreamSink attaches
  // the source, and the result is read through the coder's own IByteReader.
  CRef<IBufSizeSink> sizes;
  ASSERT_EQ(sizes.QueryFrom(out.Coder.Get()), S_OK);
  sizes->SetInputBufferSize(0, 4096);  // several blocks
  CRef<IOutSizeSink> pull;
  CRef<IInStreamSink> input;
  ASSERT_EQ(pull.QueryFrom(out.Coder.Get()), S_OK);
  ASSERT_EQ(input.QueryFrom(out.Coder.Get()), S_OK);
  ASSERT_EQ(pull->SetOutputSize(nullptr), S_OK);

  // A reader over `data` handing out 1000 bytes at a time.
  class CChunkReader : public IByteReader {
   public:
    COMPONENT_ANSWERS(IByteReader)
    explicit CChunkReader(const Bytes &data) : _data(data) {}
    HRESULT Read(void *buf, UInt32 size, UInt32 *processed) override {
      // Caps each read at 1000 bytes and at what is left, so pieces end inside instructions and
      // reads give 0 once the data is used up.
      UInt32 n = (UInt32)std::min<size_t>({size, 1000, _data.size() - _pos});
      std::memcpy(buf, _data.data() + _pos, n);
      _pos += n;
      *processed = n;
      return S_OK;
    }

   private:
    const Bytes &_data;
    size_t _pos = 0;
  };
  CRef<CChunkReader> reader(new CChunkReader(data));
  input->AttachInput(reader);
  CRef<IByteReader> filtered;
  ASSERT_EQ(filtered.QueryFrom(out.Coder.Get()), S_OK);
  // Room for 10 bytes more than the input: any extra output would show in got and in the size
  // compared below.
  Bytes result(data.size() + 10);
  UInt64 got = result.size();
  ASSERT_EQ(ReadFully(filtered, result.data(), &got), S_OK);
  result.resize((size_t)got);
  EXPECT_EQ(result, oneShot);
  // Detaches the input before reader and data go out of scope.
  input->DetachInput();
}

// Only the kBranch rows carry a converter, so only they are checked.
TEST(CodecTable, BranchRecordsUseTheirConverter) {
  for (const CMakeCase &c : kMakeCases) {
    if (c.Made == Kind::kBranch)
      CheckBranchRecord(c);
  }
}

// A writer collecting everything.
class CCollector : public IByteWriter {
 public:
  COMPONENT_ANSWERS(IByteWriter)
  HRESULT Write(const void *data, UInt32 size, UInt32 *processed) override {
    const auto *p = static_cast<const Byte *>(data);
    Data.insert(Data.end(), p, p + size);
    // processed is optional, and a null pointer is skipped.
    if (processed)
      *processed = size;
    return S_OK;
  }
  Bytes Data;
};

class CBytesReader : public IByteReader {
 public:
  COMPONENT_ANSWERS(IByteReader)
  explicit CBytesReader(Bytes data) : _data(std::move(data)) {}
  HRESULT Read(void *buf, UInt32 size, UInt32 *processed) override {
    // Hands out everything left in one read, up to size.
    const UInt32 n = (UInt32)std::min<size_t>(size, _data.size() - _pos);
    std::memcpy(buf, _data.data() + _pos, n);
    _pos += n;
    if (processed)
      *processed = n;
    return S_OK;
  }

 private:
  Bytes _data;
  size_t _pos = 0;
};

// Runs a coder in push mode from a whole buffer into a collector, with no size limits and no
// progress. Code's result goes to *result.
Bytes CodeAll(IStreamCoder *coder, const Bytes &in, HRESULT *result) {
  CRef<CBytesReader> reader(new CBytesReader(in));
  CRef<CCollector> writer(new CCollector);
  *result = coder->Code(reader, writer, nullptr, nullptr, nullptr);
  return writer->Data;
}

TEST(CodecTable, BcjOverThreeBytesPassesThemUnchanged) {
  CNewCoder out;
  ASSERT_EQ(MakeCoder(0x03030103, false, &out), S_OK);
  const Bytes in = {0xE8, 0x01, 0x02};
  HRESULT result = E_FAIL;
  // Three bytes are too short for an E8 and its 4-byte operand, so nothing is converted, yet all
  // three must still come out at the end.
  EXPECT_EQ(CodeAll(out.Coder, in, &result), in);
  EXPECT_EQ(result, S_OK);
}

TEST(CodecTable, BcjDecodesWhatTheEncoderMade) {
  // x86-like data: many E8/E9 with operands, crossing the 4 KiB buffer ends.
  Bytes data = NoiseBytes(50001);
  // An E8 every 7 bytes puts one inside many operands, and since 7 does not divide 4096 the buffer
  // ends fall at changing offsets.
  for (size_t i = 0; i < data.size(); i += 7)
    data[i] = 0xE8;
  Bytes encoded = data;
  UInt32 state = 0;
  // Encodes in one go, with fresh state at ip 0, to make the input the decoder must restore.
  X86Convert(encoded.data(), (UInt32)encoded.size(), 0, &state, true);
  ASSERT_NE(encoded, data);

  CNewCoder out;
  ASSERT_EQ(MakeCoder(0x03030103, false, &out), S_OK);
  CRef<IBufSizeSink> sizes;
  ASSERT_EQ(sizes.QueryFrom(out.Coder.Get()), S_OK);
  // A 4096-byte output buffer is far smaller than the 50001-byte input.
  sizes->SetOutputBufferSize(0, 4096);
  HRESULT result = E_FAIL;
  EXPECT_EQ(CodeAll(out.Coder, encoded, &result), data);
  EXPECT_EQ(result, S_OK);
}

TEST(CodecTable, PropertiesReachDeltaButNotBranchFilters) {
  CNewCoder branch;
  ASSERT_EQ(MakeCoder(0x03030205, false, &branch), S_OK);
  CRef<IDecoderPropsSink> props;
  // Branch filters take no properties: the query fails and leaves props empty.
  EXPECT_EQ(props.QueryFrom(branch.Coder.Get()), E_NOINTERFACE);
  EXPECT_FALSE(props);

  CNewCoder delta;
  ASSERT_EQ(MakeCoder(0x03, false, &delta), S_OK);
  ASSERT_EQ(props.QueryFrom(delta.Coder.Get()), S_OK);
  // The property byte holds the distance minus one, so 1 selects distance 2.
  const Byte distanceMinusOne = 1;
  ASSERT_EQ(props->SetDecoderProps(&distanceMinusOne, 1), S_OK);
  // Traced: out[2] = 1 + out[0] = 2, out[3] = 1 + out[1] = 2, and out[4] = 1 + out[2] = 3.
  HRESULT result = E_FAIL;
  // Distance 2: each byte adds the byte two places before it.
  EXPECT_EQ(CodeAll(delta.Coder, Bytes{1, 1, 1, 1, 1}, &result), (Bytes{1, 1, 2, 2, 3}));
  EXPECT_EQ(result, S_OK);
}

// In the decoding direction, Copy returns its input byte for byte.
TEST(CodecTable, CopyPassesDataThrough) {
  CNewCoder out;
  ASSERT_EQ(MakeCoder(0x00, false, &out), S_OK);
  const Bytes in = {9, 8, 7, 6, 5};
  HRESULT result = E_FAIL;
  EXPECT_EQ(CodeAll(out.Coder, in, &result), in);
  EXPECT_EQ(result, S_OK);
}

}  // namespace
