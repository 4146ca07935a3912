// BCJ2 encoder and decoder core: round trips on real x86-64 code with
// inputs and output handed over in awkward pieces, the stream ends that
// writers differ on, and damaged streams (an error, never a crash).
#include <gtest/gtest.h>

#include <string>

#include "bcj2_test_driver.h"
#include "compress/bcj2/bcj2_decoder_core.h"
#include "compress/bcj2/bcj2_encoder.h"
#include "synthetic_code.h"
#include "test_data.h"

namespace {

using bcj2test::Bytes;
using bcj2test::Decode;
using bcj2test::Encode;
using bcj2test::Outcome;
using bcj2test::Streams;

uint32_t Size(const Bytes &b) { return static_cast<uint32_t>(b.size()); }

struct RealCode {
  const char *file;
  uint64_t offset;
  uint32_t size;
};

class Bcj2RealCodeTest : public ::testing::TestWithParam<RealCode> {};

TEST_P(Bcj2RealCodeTest, RoundTripsInAnyPieces) {
  const RealCode &r = GetParam();
  const Bytes code = testdata::ReadWinePe(r.file, r.offset, r.size);
  if (code.empty()) GTEST_SKIP() << "Wine's PE files are not installed";

  const Streams streams = Encode(code);
  EXPECT_FALSE(streams[1].empty());
  EXPECT_FALSE(streams[2].empty());
  EXPECT_LT(streams[0].size(), code.size());
  // Encoding in pieces cuts candidates' operands; the streams must not change.
  for (uint32_t piece : {1u, 3u, 4099u}) EXPECT_TRUE(Encode(code, Size(code), piece) == streams) << piece;

  struct Chunks {
    uint32_t in, out;
  };
  for (const Chunks c : {Chunks{UINT32_MAX, UINT32_MAX}, Chunks{1, 1}, Chunks{7, 4096}, Chunks{4096, 3}}) {
    const bcj2test::Decoded d = Decode(streams, Size(code), c.in, c.out);
    EXPECT_EQ(d.outcome, Outcome::kFinished) << c.in << "/" << c.out;
    EXPECT_TRUE(d.out == code) << c.in << "/" << c.out;
  }
}

INSTANTIATE_TEST_SUITE_P(WinePe, Bcj2RealCodeTest,
                         ::testing::Values(RealCode{"kernelbase.dll", 0x1000, 1 << 18},
                                           RealCode{"shell32.dll", 0x200000, 1 << 17},
                                           RealCode{"ntdll.dll", 0, 1 << 17}));

// Edge cases at the end of the data and around converted operands.
struct EdgeCase {
  const char *name;
  Bytes data;
  uint64_t memberEnd;      // UINT64_MAX: the data's size
  uint32_t callTargets;    // expected entries in the call stream
  uint32_t jumpTargets;    // ... and in the jump stream
};

const EdgeCase kEdgeCases[] = {
    {"Empty", {}, UINT64_MAX, 0, 0},
    {"CandidateIsLastByte", {0x90, 0x90, 0xE8}, UINT64_MAX, 0, 0},
    {"JccIsLastByte", {0x90, 0x0F, 0x84}, UINT64_MAX, 0, 0},
    {"OperandRunsPastEnd", {0x90, 0xE8, 0x01, 0x00, 0x00}, UINT64_MAX, 0, 0},
    {"OperandEndsAtEnd", {0x90, 0xE8, 0xFB, 0xFF, 0xFF, 0xFF}, UINT64_MAX, 1, 0},
    {"CandidatesInLast4Bytes", {0xE8, 0x00, 0xE8, 0x0F, 0x85, 0xE9}, UINT64_MAX, 0, 0},
    // The converted operand's top byte 0F makes the following 85 a Jcc.
    {"JccAfterConvertedOperand",
     {0xE8, 0x00, 0x00, 0x00, 0x0F, 0x85, 0x10, 0x00, 0x00, 0x00, 0x90},
     0x100000000ull, 1, 1},
    // A target beyond the member stays in the main stream.
    {"TargetOutsideMember", {0xE8, 0x40, 0x00, 0x00, 0x00, 0xE9, 0xF8, 0xFF, 0xFF, 0xFF, 0x90}, UINT64_MAX, 0, 1},
    {"UnconvertedOpcodeInsideOperand",
     {0xE9, 0xE8, 0xE8, 0x00, 0x00, 0x90, 0x90, 0x90, 0x90, 0x90}, 0, 0, 0},
};

class Bcj2EdgeTest : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(Bcj2EdgeTest, RoundTripsAndEndsExactly) {
  const EdgeCase &c = GetParam();
  const Streams streams = Encode(c.data, c.memberEnd);
  EXPECT_EQ(streams[1].size(), 4u * c.callTargets);
  EXPECT_EQ(streams[2].size(), 4u * c.jumpTargets);
  for (uint32_t chunk : {UINT32_MAX, 1u}) {
    const bcj2test::Decoded d = Decode(streams, Size(c.data), chunk, chunk);
    EXPECT_EQ(d.outcome, Outcome::kFinished) << chunk;
    EXPECT_TRUE(d.out == c.data) << chunk;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Bcj2EdgeTest, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase> &info) { return info.param.name; });

// An output size that ends inside a converted operand: the bytes that fit
// are written (the whole operand is taken from the call stream), and the
// stream is not at an exact end.
TEST(Bcj2CoreTest, OutputSizeInsideOperandGivesThePrefix) {
  const Bytes data = {0x90, 0x90, 0xE8, 0x10, 0x00, 0x00, 0x00, 0x90, 0xC3};
  const Streams streams = Encode(data, 0x100000000ull);
  ASSERT_EQ(streams[1].size(), 4u);
  // Ending on the opcode: the stream's next bit says "converted", which an
  // exact end does not allow.
  EXPECT_EQ(Decode(streams, 3).outcome, Outcome::kDataError);
  for (uint32_t cut = 4; cut <= 6; ++cut) {
    const bcj2test::Decoded d = Decode(streams, cut);
    EXPECT_EQ(d.outcome, Outcome::kNotFinished) << cut;
    EXPECT_TRUE(d.out == Bytes(data.begin(), data.begin() + cut)) << cut;
  }
}

// Writers that code a bit for a candidate in the last output byte leave one
// more (0) bit in the range coder; such a stream must still end exactly.
TEST(Bcj2CoreTest, AcceptsABitCodedForTheLastCandidate) {
  for (const Bytes &data : {Bytes{0x90, 0xE8}, Bytes{0x0F, 0x80}, Bytes{0xE8, 0, 0, 0, 0, 0xE9},
                            synthetic::X86Code(3000, 7)}) {
    Bytes withBit = data;
    withBit.back() = 0xE8;
    withBit.push_back(0x90);  // not enough for an operand: its candidate gets bit 0
    Streams streams = Encode(withBit, Size(data));
    streams[0].pop_back();
    const bcj2test::Decoded d = Decode(streams, Size(withBit) - 1);
    EXPECT_EQ(d.outcome, Outcome::kFinished);
    EXPECT_TRUE(d.out == Bytes(withBit.begin(), withBit.end() - 1));
  }
}

TEST(Bcj2CoreTest, DamagedStreamsGiveAnErrorNotACrash) {
  const Bytes code = synthetic::X86Code(20000, 3);
  const Streams streams = Encode(code, UINT64_MAX);  // memberEnd = size
  for (int s = 0; s < 4; ++s) {
    ASSERT_GE(streams[s].size(), 8u) << s;
    for (size_t keep : {size_t{0}, size_t{1}, streams[s].size() / 2, streams[s].size() - 1}) {
      Streams cut = streams;
      cut[s].resize(keep);
      const bcj2test::Decoded d = Decode(cut, Size(code), 5, 777);
      EXPECT_NE(d.outcome, Outcome::kFinished) << "stream " << s << " cut to " << keep;
    }
  }
  // A range coder that does not start with 0 cannot come from an encoder.
  Streams bad = streams;
  bad[3][0] = 1;
  EXPECT_EQ(Decode(bad, Size(code)).outcome, Outcome::kDataError);
  // A longer stream than the output: not an exact end.
  Streams longer = streams;
  longer[0].push_back(0x90);
  EXPECT_EQ(Decode(longer, Size(code)).outcome, Outcome::kNotFinished);
}

TEST(Bcj2CoreTest, RandomStreamsNeverOverrunTheirBuffers) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    Streams s;
    for (int i = 0; i < 4; ++i) s[i] = testdata::RandomBytes(seed % 37 + i * 5, seed * 4 + i);
    s[3][0] = 0;
    const bcj2test::Decoded d = Decode(s, seed * 3, seed % 5 + 1, seed % 7 + 1);
    EXPECT_NE(d.outcome, Outcome::kFinished);
  }
}

}  // namespace

namespace {

// A folder of several members: each member's calls are converted only when
// they stay inside it (or reach back into earlier members); the streams
// still decode to the whole folder.
TEST(Bcj2CoreTest, MembersOfAFolderUseTheirOwnEnd) {
  // Member 1 (0..16): a call to 8 (inside) and a call to 20 (the next member).
  // Member 2 (16..32): a call back to 4 and a call to 40 (beyond the folder).
  const Bytes first = {0xE8, 0x03, 0, 0, 0, 0x90, 0x90, 0x90, 0x90, 0xE8, 0x06, 0, 0, 0, 0x90, 0x90};
  const Bytes second = {0xE8, 0xEF, 0xFF, 0xFF, 0xFF, 0x90, 0xE8, 0x0D, 0, 0, 0, 0x90, 0x90, 0x90, 0x90, 0x90};
  CBcj2Encoder enc;
  enc.Encode(first.data(), Size(first), 16);
  enc.Encode(second.data(), Size(second), 32);
  enc.Finish();
  Streams streams;
  for (int s = 0; s < 4; ++s) streams[s] = enc.streams[s];
  // Converted: the call to 8 and the call back to 4.
  EXPECT_EQ(streams[1], (Bytes{0, 0, 0, 8, 0, 0, 0, 4}));
  Bytes folder = first;
  folder.insert(folder.end(), second.begin(), second.end());
  const bcj2test::Decoded d = Decode(streams, Size(folder), 3, 5);
  EXPECT_EQ(d.outcome, Outcome::kFinished);
  EXPECT_TRUE(d.out == folder);
}

}  // namespace
