// The in-place filter objects: what they answer, that Filter in pieces
// carries position and state like the converters' one-shot use, that Init
// starts a new stream, and the delta property rules.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "compress/branch/bcj_filter.h"
#include "compress/branch/branch_convert.h"
#include "compress/branch/branch_filter.h"
#include "compress/delta/delta_filter.h"
#include "synthetic_code.h"

namespace {

using Bytes = std::vector<Byte>;

// Drives a filter the way the filter coder does: unconverted bytes are
// handed in again in front of the next piece.
Bytes FilterInPieces(IBufferFilter *filter, const Bytes &data, UInt32 piece) {
  // Bytes the filter leaves unconverted stay in held and go in front of the next piece. If Filter
  // converts 4 of 7 held bytes, the other 3 lead the next call, which then sees 10 bytes.
  Bytes out, held;
  for (size_t at = 0; at < data.size();) {
    const size_t take = std::min<size_t>(piece, data.size() - at);
    held.insert(held.end(), data.begin() + at, data.begin() + at + take);
    at += take;
    // done counts only the converted leading bytes; the bytes from done onward are handed in
    // again.
    const UInt32 done = filter->Filter(held.data(), (UInt32)held.size());
    out.insert(out.end(), held.begin(), held.begin() + done);
    held.erase(held.begin(), held.begin() + done);
  }
  // Whatever is still held after the last piece is appended unconverted, so the output has exactly
  // data.size() bytes, as a one-shot call over the buffer gives.
  out.insert(out.end(), held.begin(), held.end());
  return out;
}

struct FilterCase {
  const char *name;
  std::function<IBufferFilter *(bool encode)> make;
  // Converts the whole buffer in a single call; its result is what the piecewise filter must
  // equal.
  std::function<Bytes(Bytes, bool encode)> oneShot;  // the routine used directly
  Bytes (*data)(UInt32 size, UInt32 seed);
};

// Wraps one converter routine twice: as a CBranchFilter, and as a one-shot call over the whole
// buffer with 0 as its third argument.
template <UInt32 (*F)(Byte *, UInt32, UInt32, bool)>
FilterCase Branch(const char *name, Bytes (*data)(UInt32, UInt32)) {
  return {name, [](bool encode) -> IBufferFilter * { return new CBranchFilter(F, encode); },
          [](Bytes b, bool encode) {
            F(b.data(), (UInt32)b.size(), 0, encode);
            return b;
          },
          data};
}

const FilterCase kFilters[] = {
    {"BCJ", [](bool encode) -> IBufferFilter * { return new CBcjFilter(encode); },
     [](Bytes b, bool encode) {
       // A zeroed state starts the x86 conversion as a fresh stream, as a newly made CBcjFilter
       // does.
       UInt32 state = 0;
       X86Convert(b.data(), (UInt32)b.size(), 0, &state, encode);
       return b;
     },
     synthetic::X86Code},
    Branch<PpcConvert>("PPC", synthetic::PpcCode),
    Branch<Ia64Convert>("IA64", synthetic::Ia64Code),
    Branch<ArmConvert>("ARM", synthetic::ArmCode),
    Branch<ArmThumbConvert>("ARMT", synthetic::ArmThumbCode),
    Branch<SparcConvert>("SPARC", synthetic::SparcCode),
};

class FilterObjectTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterObjectTest, AnswersOnlyTheFilterInterface) {
  CRef<IBufferFilter> filter(GetParam().make(false));
  void *out = nullptr;
  EXPECT_EQ(filter->QueryInterface(IID_IBufferFilter, &out), S_OK);
  EXPECT_EQ(out, filter.Get());
  filter->Release();
  EXPECT_EQ(filter->QueryInterface(kBaseInterfaceId, &out), S_OK);
  EXPECT_EQ(out, filter.Get());
  filter->Release();
  EXPECT_EQ(filter->QueryInterface(IID_IDecoderPropsSink, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

TEST_P(FilterObjectTest, PiecesEqualOneShotAndInitRestarts) {
  const FilterCase &c = GetParam();
  const Bytes plain = c.data(30011, 5);
  const Bytes encoded = c.oneShot(plain, true);
  // If the sample held nothing the converter changes, both directions would pass trivially.
  ASSERT_NE(encoded, plain);
  for (bool encode : {true, false}) {
    CRef<IBufferFilter> filter(c.make(encode));
    const Bytes &in = encode ? plain : encoded;
    const Bytes &expected = encode ? encoded : plain;
    ASSERT_EQ(filter->Init(), S_OK);
    // Pieces of 7 bytes split many opcodes across calls, so the held tails and the carried
    // position are exercised; the 4096 run after Init checks the restart.
    EXPECT_TRUE(FilterInPieces(filter, in, 7) == expected);
    // Without Init the position runs on and the result differs; with it the
    // second stream converts like the first.
    ASSERT_EQ(filter->Init(), S_OK);
    EXPECT_TRUE(FilterInPieces(filter, in, 4096) == expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FilterObjectTest, ::testing::ValuesIn(kFilters),
                         [](const ::testing::TestParamInfo<FilterCase> &info) { return info.param.name; });

TEST(FilterObjectTest, ShortX86PieceIsLeftAndPositionKept) {
  CRef<IBufferFilter> filter(new CBcjFilter(false));
  Byte three[3] = {0xE8, 0x00, 0x00};
  // Three bytes cannot hold a whole call opcode, so nothing is converted and the bytes are left
  // for the next call.
  EXPECT_EQ(filter->Filter(three, 3), 0u);
  EXPECT_EQ(three[0], 0xE8);
  // The position did not move: an opcode at 0 now converts relative to 0.
  Byte call[5] = {0xE8, 0x10, 0x00, 0x00, 0x00};
  EXPECT_EQ(filter->Filter(call, 5), 5u);
  // The stored address 0x10 becomes relative to the end of the 5-byte instruction at position 0:
  // 0x10 - (0 + 5) = 0x0B.
  EXPECT_EQ(call[1], 0x10 - 5);
}

TEST(DeltaFilterTest, PropertiesGiveTheDistance) {
  struct Case {
    Bytes props;
    HRESULT result;
    UInt32 distance;  // 0: the property is refused
  };
  // A single property byte p gives distance p + 1 (0 → 1, 3 → 4, 255 → 256); an empty property or
  // one of two bytes is refused.
  const Case cases[] = {
      {{0}, S_OK, 1}, {{3}, S_OK, 4}, {{255}, S_OK, 256}, {{}, E_INVALIDARG, 0}, {{1, 2}, E_INVALIDARG, 0}};
  const Bytes plain = synthetic::Samples(1000, 1);
  for (const Case &c : cases) {
    CRef<CDeltaFilter> filter(new CDeltaFilter());
    EXPECT_EQ(filter->SetDecoderProps(c.props.data(), (UInt32)c.props.size()), c.result);
    if (c.distance == 0)
      continue;
    Bytes data = plain;
    Byte history[kDeltaHistorySize] = {};
    // The reference routine encodes with a fresh zero history; the filter must decode the result
    // back to plain.
    DeltaEncode(history, c.distance, data.data(), (UInt32)data.size());
    ASSERT_EQ(filter->Init(), S_OK);
    EXPECT_EQ(filter->Filter(data.data(), (UInt32)data.size()), data.size());
    EXPECT_TRUE(data == plain) << "distance " << c.distance;
  }
}

TEST(DeltaFilterTest, AnswersPropsSinkAndInitClearsHistory) {
  CRef<IBufferFilter> filter(new CDeltaFilter());
  CRef<IDecoderPropsSink> props;
  EXPECT_EQ(props.QueryFrom(filter.Get()), S_OK);
  Bytes first = {1, 2, 3};
  // The filter answers with the default distance 1, and each byte adds the byte decoded before it:
  // 1, 1 + 2 = 3, 3 + 3 = 6. Equal output after Init shows the history was cleared.
  filter->Filter(first.data(), 3);
  EXPECT_EQ(first, (Bytes{1, 3, 6}));
  ASSERT_EQ(filter->Init(), S_OK);
  Bytes again = {1, 2, 3};
  filter->Filter(again.data(), 3);
  EXPECT_EQ(again, (Bytes{1, 3, 6}));
}

}  // namespace
