// The branch converters against liblzma's filters: our encoding must equal
// liblzma's byte for byte, our decoding must restore the original, and
// converting in pieces (with the carried state and the unfinished tail handed
// in again, as the filter coder does) must equal converting in one go.
#include "compress/branch/branch_convert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lzma_oracle.h"
#include "synthetic_code.h"
#include "test_data.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ConvertFn = uint32_t (*)(uint8_t *, uint32_t, uint32_t, uint32_t *, bool);

struct ConverterCase {
  const char *name;
  lzma_vli filterId;
  ConvertFn convert;
  Bytes (*synthetic)(uint32_t size, uint32_t seed);
};

// The stateless converters, seen through the x86 converter's signature.
template <uint32_t (*F)(uint8_t *, uint32_t, uint32_t, bool)>
uint32_t Stateless(uint8_t *data, uint32_t size, uint32_t ip, uint32_t *, bool encoding) {
  return F(data, size, ip, encoding);
}

const ConverterCase kConverters[] = {
    {"X86", LZMA_FILTER_X86, X86Convert, synthetic::X86Code},
    {"PowerPC", LZMA_FILTER_POWERPC, Stateless<PpcConvert>, synthetic::PpcCode},
    {"IA64", LZMA_FILTER_IA64, Stateless<Ia64Convert>, synthetic::Ia64Code},
    {"ARM", LZMA_FILTER_ARM, Stateless<ArmConvert>, synthetic::ArmCode},
    {"ARMThumb", LZMA_FILTER_ARMTHUMB, Stateless<ArmThumbConvert>, synthetic::ArmThumbCode},
    {"SPARC", LZMA_FILTER_SPARC, Stateless<SparcConvert>, synthetic::SparcCode},
};

// Runs `data` through `convert` in pieces of the given sizes (cycled), the
// way the filter coder drives a converter: unfinished bytes are kept and
// handed in again in front of the next piece; at the end they stay as they
// are.
Bytes ConvertInPieces(ConvertFn convert, const Bytes &data, const std::vector<uint32_t> &pieces,
                      bool encoding) {
  Bytes out;
  Bytes held;
  uint32_t ip = 0;
  uint32_t state = 0;
  size_t next = 0;
  for (size_t k = 0; next < data.size(); ++k) {
    const size_t take = std::min<size_t>(pieces[k % pieces.size()], data.size() - next);
    held.insert(held.end(), data.begin() + next, data.begin() + next + take);
    next += take;
    const uint32_t done = convert(held.data(), static_cast<uint32_t>(held.size()), ip, &state, encoding);
    EXPECT_LE(done, held.size());
    ip += done;
    out.insert(out.end(), held.begin(), held.begin() + done);
    held.erase(held.begin(), held.begin() + done);
  }
  out.insert(out.end(), held.begin(), held.end());
  return out;
}

struct DataSet {
  const char *name;
  const char *winePe;  // null: synthetic data of the converter's kind
  uint64_t offset;
  uint32_t size;
};

const DataSet kDataSets[] = {
    {"Synthetic", nullptr, 0, 1 << 16},
    {"SyntheticOdd", nullptr, 0, 40001},
    {"Kernelbase", "kernelbase.dll", 0x1000, 1 << 19},
    {"Shell32", "shell32.dll", 0x300000, 1 << 18},
    {"Ntdll", "ntdll.dll", 0, 1 << 18},
};

class BranchConverterTest : public ::testing::TestWithParam<std::tuple<ConverterCase, DataSet>> {
 protected:
  Bytes Input() const {
    const ConverterCase &c = std::get<0>(GetParam());
    const DataSet &d = std::get<1>(GetParam());
    if (d.winePe == nullptr) return c.synthetic(d.size, d.size);
    return testdata::ReadWinePe(d.winePe, d.offset, d.size);
  }
};

TEST_P(BranchConverterTest, MatchesLiblzmaAndRoundTrips) {
  const ConverterCase &c = std::get<0>(GetParam());
  const Bytes original = Input();
  if (original.empty()) GTEST_SKIP() << "Wine's PE files are not installed";

  const Bytes expected = oracle::FilterEncode(c.filterId, nullptr, original);
  ASSERT_EQ(expected.size(), original.size());
  ASSERT_NE(expected, original) << "the data holds nothing to convert";

  const Bytes encoded = ConvertInPieces(c.convert, original, {static_cast<uint32_t>(original.size())}, true);
  EXPECT_TRUE(encoded == expected);
  const Bytes decoded = ConvertInPieces(c.convert, expected, {static_cast<uint32_t>(original.size())}, false);
  EXPECT_TRUE(decoded == original);

  // Odd piece sizes cut instructions everywhere, including pieces too small
  // to finish anything.
  const std::vector<uint32_t> pieces = {1, 7, 3, 4093, 2, 5, 16, 15, 65537, 6};
  EXPECT_TRUE(ConvertInPieces(c.convert, original, pieces, true) == expected);
  EXPECT_TRUE(ConvertInPieces(c.convert, expected, pieces, false) == original);
}

INSTANTIATE_TEST_SUITE_P(
    AllConverters, BranchConverterTest,
    ::testing::Combine(::testing::ValuesIn(kConverters), ::testing::ValuesIn(kDataSets)),
    [](const ::testing::TestParamInfo<BranchConverterTest::ParamType> &info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// The smallest unit each converter finishes: below it nothing is converted
// and the bytes stay for the next call.
TEST(BranchConverterTest, LeavesIncompleteInstructionsForTheNextCall) {
  struct Case {
    const char *name;
    ConvertFn convert;
    Bytes data;
    uint32_t expectedDone;
  };
  const Case cases[] = {
      {"x86 3 bytes", X86Convert, {0xE8, 0x00, 0x00}, 0},
      {"x86 4 bytes", X86Convert, {0xE8, 0x00, 0x00, 0x00}, 0},
      {"x86 5 bytes converts", X86Convert, {0xE8, 0x10, 0x00, 0x00, 0x00}, 5},
      {"x86 5 bytes plain", X86Convert, {0x90, 0x90, 0x90, 0x90, 0x90}, 1},
      {"x86 operand cut", X86Convert, {0x90, 0x90, 0xE8, 0x00, 0x00, 0x00}, 2},
      {"PowerPC 3 bytes", Stateless<PpcConvert>, {0x48, 0x00, 0x00}, 0},
      {"PowerPC 7 bytes", Stateless<PpcConvert>, {0x48, 0, 0, 1, 0x48, 0, 0}, 4},
      {"ARM 3 bytes", Stateless<ArmConvert>, {0, 0, 0xEB}, 0},
      {"ARM-Thumb 7 bytes", Stateless<ArmThumbConvert>, {0, 0, 0, 0, 0, 0xF0, 0}, 4},
      {"ARM-Thumb pair at 2", Stateless<ArmThumbConvert>, {0, 0, 0, 0xF0, 0, 0xF8}, 6},
      {"SPARC 3 bytes", Stateless<SparcConvert>, {0x40, 0, 0}, 0},
      {"IA-64 15 bytes", Stateless<Ia64Convert>, Bytes(15, 0x10), 0},
      {"IA-64 31 bytes", Stateless<Ia64Convert>, Bytes(31, 0x10), 16},
  };
  for (const Case &c : cases) {
    Bytes data = c.data;
    uint32_t state = 0;
    EXPECT_EQ(c.convert(data.data(), static_cast<uint32_t>(data.size()), 0x1000, &state, false),
              c.expectedDone)
        << c.name;
    if (c.expectedDone == 0) {
      EXPECT_EQ(data, c.data) << c.name;
    }
  }
}

// x86 decisions depend on opcodes up to 3 bytes back: the carried state must
// make a cut just after such an opcode give the one-shot result.
TEST(BranchConverterTest, X86StateCarriesRecentOpcodesAcrossCalls) {
  // A first E8 with a far (12) or near (FF) operand top byte, and a second
  // E8 1..4 bytes later, inside the first one's operand.
  for (uint8_t firstTop : {uint8_t{0x12}, uint8_t{0xFF}}) {
    for (uint32_t gap = 1; gap <= 4; ++gap) {
      Bytes data(32, 0x90);
      data[8] = 0xE8;
      data[8 + 4] = firstTop;
      data[8 + gap] = 0xE8;
      data[8 + gap + 4] = 0x00;
      const Bytes expected = oracle::FilterEncode(LZMA_FILTER_X86, nullptr, data);
      for (uint32_t cut = 1; cut < data.size(); ++cut) {
        EXPECT_TRUE(ConvertInPieces(X86Convert, data, {cut, 64}, true) == expected)
            << "top " << int(firstTop) << " gap " << gap << " cut " << cut;
        EXPECT_TRUE(ConvertInPieces(X86Convert, expected, {cut, 64}, false) == data)
            << "top " << int(firstTop) << " gap " << gap << " cut " << cut;
      }
    }
  }
}

}  // namespace
