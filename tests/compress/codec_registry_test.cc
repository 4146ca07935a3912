// Register and MakeCoder on test-local registries with fake records: the
// lookup rules (first record with the id and a factory for the direction)
// and what lands in the result for each kind of record.
#include <gtest/gtest.h>

#include <string>

#include "compress/codec_registry.h"
#include "compress/filter_adaptor.h"

namespace {

// Each fake says which factory made it.
class CFakeCoder : public IStreamCoder {
 public:
  // Tag is the number the factory passed in, 1 to 3, so a test can tell which of MakeCoder1..3
  // built a coder when several records share an id.
  COMPONENT_ANSWERS(IStreamCoder)
  explicit CFakeCoder(int tag) : Tag(tag) {}
  HRESULT Code(IByteReader *, IByteWriter *, const UInt64 *, const UInt64 *, IRatioProgress *) override { return S_OK; }
  const int Tag;
};

// Fakes for the multi-stream and filter interfaces; their methods do nothing, and only the type
// that MakeCoder hands back is checked.
class CFakeMultiCoder : public IMultiStreamCoder {
 public:
  COMPONENT_ANSWERS(IMultiStreamCoder)
  HRESULT Code(IByteReader *const *, const UInt64 *const *, UInt32, IByteWriter *const *, const UInt64 *const *, UInt32,
               IRatioProgress *) override {
    return S_OK;
  }
};

class CFakeFilter : public IBufferFilter {
 public:
  COMPONENT_ANSWERS(IBufferFilter)
  HRESULT Init() override { return S_OK; }
  // Reports the whole buffer as processed and leaves its bytes alone.
  UInt32 Filter(Byte *, UInt32 size) override { return size; }
};

// Each factory upcasts to its interface first, then converts to the IUnknown pointer a record's
// factory returns.
IUnknown *MakeCoder1() { return static_cast<IStreamCoder *>(new CFakeCoder(1)); }
IUnknown *MakeCoder2() { return static_cast<IStreamCoder *>(new CFakeCoder(2)); }
IUnknown *MakeCoder3() { return static_cast<IStreamCoder *>(new CFakeCoder(3)); }
IUnknown *MakeMulti() { return static_cast<IMultiStreamCoder *>(new CFakeMultiCoder); }
IUnknown *MakeFilter() { return static_cast<IBufferFilter *>(new CFakeFilter); }
// Stands for a failing factory: MakeCoder must still return S_OK, with nothing in the result.
IUnknown *MakeNothing() { return nullptr; }

// As used here, the fields are: decoder factory, encoder factory, id, name, stream count and
// in-place filter flag.
const CCodecRecord kRecords[] = {
    {MakeCoder1, nullptr, 0x10, "Plain", 1, false},
    {nullptr, MakeCoder2, 0x20, "EncodeOnly", 1, false},
    {MakeFilter, MakeFilter, 0x30, "Filter", 1, true},
    {MakeMulti, nullptr, 0x40, "Multi", 4, false},
    {MakeNothing, nullptr, 0x50, "FactoryFails", 1, false},
    {MakeNothing, nullptr, 0x51, "FilterFactoryFails", 1, true},
    {nullptr, MakeCoder1, 0x60, "SameIdEncoder", 1, false},  // decoding skips it
    {MakeCoder2, nullptr, 0x60, "SameIdDecoder", 1, false},
    {MakeCoder1, nullptr, 0x70, "First", 1, false},  // the first with the id wins
    {MakeCoder3, nullptr, 0x70, "Second", 1, false},
};

// Registers every fake in table order, so a lookup that scans in order meets SameIdEncoder before
// SameIdDecoder, and First before Second.
CCodecRegistry MakeRegistry() {
  // The braces value-initialize the registry before the first Register call.
  CCodecRegistry registry{};
  for (const CCodecRecord &record : kRecords)
    registry.Register(&record);
  return registry;
}

enum class Made { kNothing, kCoder1, kCoder2, kCoder3, kFilterAdaptor, kMulti };

struct CMakeCase {
  const char *Name;
  UInt64 Id;
  bool Encode;
  Made Expected;
  bool IsInPlaceFilter;
  UInt32 StreamCount;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const CMakeCase &c, std::ostream *os) { *os << c.Name; }

const CMakeCase kMakeCases[] = {
    {"PlainDecoder", 0x10, false, Made::kCoder1, false, 1},
    {"NoEncoderFactory", 0x10, true, Made::kNothing, false, 1},
    {"EncoderOnly", 0x20, true, Made::kCoder2, false, 1},
    {"NoDecoderFactory", 0x20, false, Made::kNothing, false, 1},
    {"FilterDecoder", 0x30, false, Made::kFilterAdaptor, true, 1},
    {"FilterEncoder", 0x30, true, Made::kFilterAdaptor, true, 1},
    {"MultiStream", 0x40, false, Made::kMulti, false, 4},
    {"FactoryMadeNothing", 0x50, false, Made::kNothing, false, 1},
    {"FilterFactoryMadeNothing", 0x51, false, Made::kNothing, true, 1},
    {"SameIdSearchGoesOnForTheDirection", 0x60, false, Made::kCoder2, false, 1},
    {"SameIdFirstWins", 0x70, false, Made::kCoder1, false, 1},
    {"UnknownId", 0x12345678, false, Made::kNothing, false, 1},
};

class CodecRegistryMake : public testing::TestWithParam<CMakeCase> {};

TEST_P(CodecRegistryMake, CreatesWhatTheRecordSays) {
  const CMakeCase &c = GetParam();
  const CCodecRegistry registry = MakeRegistry();
  CNewCoder out;
  out.IsForeign = true;  // stale values from an earlier use are reset
  out.IsInPlaceFilter = true;
  out.StreamCount = 9;
  // MakeCoder returns S_OK even for an unknown id or a factory that made nothing; such a miss
  // shows only as an empty Coder and MultiCoder.
  ASSERT_EQ(registry.MakeCoder(c.Id, c.Encode, &out), S_OK);
  EXPECT_FALSE(out.IsForeign);
  EXPECT_EQ(out.IsInPlaceFilter, c.IsInPlaceFilter);
  // UnknownId expects 1 and false here, so even a miss overwrites the stale 9 and true set above.
  EXPECT_EQ(out.StreamCount, c.StreamCount);

  switch (c.Expected) {
    case Made::kNothing:
      EXPECT_FALSE(out.Coder);
      EXPECT_FALSE(out.MultiCoder);
      break;
    case Made::kCoder1:
    case Made::kCoder2:
    case Made::kCoder3: {
      ASSERT_TRUE(out.Coder);
      EXPECT_FALSE(out.MultiCoder);
      auto *coder = dynamic_cast<CFakeCoder *>(out.Coder.Get());
      ASSERT_NE(coder, nullptr);
      // kCoder1, kCoder2 and kCoder3 follow each other in Made, so for kCoder2 this gives 2 - 1 +
      // 1 = 2.
      EXPECT_EQ(coder->Tag, (int)c.Expected - (int)Made::kCoder1 + 1);
      EXPECT_EQ(coder->RefCount(), 1u);  // the result holds the only reference
      break;
    }
    case Made::kFilterAdaptor: {
      ASSERT_TRUE(out.Coder);
      EXPECT_FALSE(out.MultiCoder);
      // A filter record comes back wrapped: Coder is a CFilterAdaptor around what the factory
      // made, set to the requested direction.
      auto *adaptor = dynamic_cast<CFilterAdaptor *>(out.Coder.Get());
      ASSERT_NE(adaptor, nullptr);
      EXPECT_EQ(adaptor->IsEncoding(), c.Encode);
      EXPECT_EQ(adaptor->RefCount(), 1u);
      auto *filter = dynamic_cast<CFakeFilter *>(adaptor->Filter());
      ASSERT_NE(filter, nullptr);
      EXPECT_EQ(filter->RefCount(), 1u);  // only the adaptor keeps the filter
      break;
    }
    case Made::kMulti: {
      EXPECT_FALSE(out.Coder);
      ASSERT_TRUE(out.MultiCoder);
      auto *multi = dynamic_cast<CFakeMultiCoder *>(out.MultiCoder.Get());
      ASSERT_NE(multi, nullptr);
      EXPECT_EQ(multi->RefCount(), 1u);
      break;
    }
  }
}

// Names each instance after its case, so a failure reads as, for example,
// Cases/CodecRegistryMake.CreatesWhatTheRecordSays/SameIdFirstWins.
INSTANTIATE_TEST_SUITE_P(Cases, CodecRegistryMake, testing::ValuesIn(kMakeCases),
                         [](const testing::TestParamInfo<CMakeCase> &info) { return std::string(info.param.Name); });

// Registers two more records than kMaxRecords; the two extra ones are dropped without error and
// cannot be found afterwards.
TEST(CodecRegistry, KeepsSixtyFourRecordsAndDropsTheRest) {
  CCodecRegistry registry{};
  // Ids run from 0x1000 upward, one per record, so each index can be looked up by its own id.
  CCodecRecord records[CCodecRegistry::kMaxRecords + 2];
  for (UInt32 i = 0; i < CCodecRegistry::kMaxRecords + 2; i++) {
    records[i] = {MakeCoder1, nullptr, 0x1000 + i, "Record", 1, false};
    registry.Register(&records[i]);
  }
  EXPECT_EQ(registry.Count, CCodecRegistry::kMaxRecords);
  for (UInt32 i = 0; i < CCodecRegistry::kMaxRecords; i++)
    EXPECT_EQ(registry.Records[i], &records[i]);
  CNewCoder last, dropped;
  // The last kept record, at index kMaxRecords - 1, is still found, while the first dropped one
  // gives an empty result.
  EXPECT_EQ(registry.MakeCoder(0x1000 + CCodecRegistry::kMaxRecords - 1, false, &last), S_OK);
  EXPECT_TRUE(last.Coder);
  EXPECT_EQ(registry.MakeCoder(0x1000 + CCodecRegistry::kMaxRecords, false, &dropped), S_OK);
  EXPECT_FALSE(dropped.Coder);
}

TEST(CodecRegistry, AFoundCoderReplacesTheOldOneAndAMissLeavesIt) {
  const CCodecRegistry registry = MakeRegistry();
  CNewCoder out;
  ASSERT_EQ(registry.MakeCoder(0x10, false, &out), S_OK);
  CRef<IStreamCoder> first = out.Coder;
  // Two references exist: the one in out and the copy held in first.
  EXPECT_EQ(static_cast<CFakeCoder *>(first.Get())->RefCount(), 2u);
  // A second hit puts a new instance into out.Coder and lets go of the old one.
  ASSERT_EQ(registry.MakeCoder(0x10, false, &out), S_OK);
  EXPECT_NE(out.Coder.Get(), first.Get());
  EXPECT_EQ(static_cast<CFakeCoder *>(first.Get())->RefCount(), 1u);  // released by the result
  CRef<IStreamCoder> second = out.Coder;
  // A miss on 0x999 leaves the coder from the last hit in place.
  ASSERT_EQ(registry.MakeCoder(0x999, false, &out), S_OK);
  EXPECT_EQ(out.Coder.Get(), second.Get());
}

}  // namespace
