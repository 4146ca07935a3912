// CLzmaDecoder: property handling, finish modes, known and unknown sizes,
// damaged input, stream errors, several streams on one object.
#include <gtest/gtest.h>

#include "compress/lzma_decoder.h"
#include "tests/compress/coder_test_streams.h"

namespace NCompressTest {
namespace {

using NCompress::CLzmaDecoder;

// 400000 bytes from seed 11; WithMark and WithoutMark encode this same data with and without an
// end marker, each built once in a static.
const CBytes &Sample() {
  static const CBytes data = MakeSampleData(400000, 11);
  return data;
}
const CBytes &WithMark() {
  static const CBytes s = EncodeLzma(Sample(), true);
  return s;
}
const CBytes &WithoutMark() {
  static const CBytes s = EncodeLzma(Sample(), false);
  return s;
}

struct CRun {
  HRESULT Res;
  CBytes Out;
  uint64_t InUsed;
};

// maxRead caps every read so the decoder must cope with input arriving in pieces; SIZE_MAX lets
// one read return the whole stream.
CRun Decode(CLzmaDecoder &dec, const CBytes &stream, const uint64_t *inSize, const uint64_t *outSize,
         size_t maxRead = SIZE_MAX) {
  CMemReader in(stream);
  in.MaxRead = maxRead;
  CMemWriter out;
  CRun r;
  r.Res = dec.Code(&in, &out, inSize, outSize, nullptr);
  r.Out = out.Data;
  dec.GetProcessedInSize(&r.InUsed);
  return r;
}

struct CCase {
  const char *Name;
  bool Mark;           // stream has an end marker
  bool Finish;         // SetExactFinish(1)
  bool GiveOutSize;    // outSize = data size
  bool GiveInSize;     // inSize = stream size (+ extra)
  size_t ExtraInput;   // junk after the stream
  HRESULT Expect;
};

// Without an end marker and without an output size the decoder cannot tell where the stream stops,
// hence S_FALSE; with finish mode but no input size the junk after the marker is never checked,
// hence S_OK.
const CCase kCases[] = {
    {"mark_nosize", true, false, false, false, 0, S_OK},
    {"mark_size", true, false, true, false, 0, S_OK},
    {"mark_size_finish", true, true, true, true, 0, S_OK},
    {"mark_nosize_finish", true, true, false, true, 0, S_OK},
    {"nomark_size", false, false, true, false, 0, S_OK},
    {"nomark_size_finish", false, true, true, true, 0, S_OK},
    {"nomark_nosize", false, false, false, false, 0, S_FALSE},
    {"mark_junk_finish_insize", true, true, true, true, 3, S_FALSE},
    {"mark_junk_nofinish", true, false, true, true, 3, S_OK},
    {"nomark_junk_finish_insize", false, true, true, true, 3, S_FALSE},
    {"mark_junk_finish_noinsize", true, true, true, false, 3, S_OK},
};

class LzmaDecoderCase : public ::testing::TestWithParam<CCase> {};

TEST_P(LzmaDecoderCase, DecodesAsTheFinishRulesSay) {
  const CCase &c = GetParam();
  CBytes stream = c.Mark ? WithMark() : WithoutMark();
  const uint64_t streamSize = stream.size();
  // The junk bytes are added after streamSize is taken, so streamSize stays the length of the real
  // stream.
  for (size_t i = 0; i < c.ExtraInput; i++) stream.push_back(0x5A);
  const uint64_t inSize = stream.size();
  const uint64_t outSize = Sample().size();
  // 4097 splits the stream into many uneven reads; each case must give the same result both ways.
  for (size_t maxRead : {size_t(SIZE_MAX), size_t(4097)}) {
    CLzmaDecoder dec;
    const CBytes props = LzmaProps();
    ASSERT_EQ(dec.SetDecoderProps(props.data(), uint32_t(props.size())), S_OK);
    dec.SetExactFinish(c.Finish ? 1 : 0);
    dec.SetOutputBufferSize(0, 65536);
    const CRun r = Decode(dec, stream, c.GiveInSize ? &inSize : nullptr,
                       c.GiveOutSize ? &outSize : nullptr, maxRead);
    EXPECT_EQ(r.Res, c.Expect) << "maxRead " << maxRead;
    if (c.Expect == S_OK) {
      EXPECT_TRUE(r.Out == Sample());
      if (c.Finish) {
        // In finish mode the decoder must stop at the end of the stream: in
        // mark_junk_finish_noinsize the three junk bytes are left unread, so InUsed equals
        // streamSize, not inSize.
        EXPECT_EQ(r.InUsed, streamSize);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LzmaDecoderCase, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(LzmaDecoder, PropertiesAreCheckedAndMapped) {
  struct {
    CBytes Props;
    HRESULT Expect;
  } const cases[] = {
      {LzmaProps(), S_OK},
      {{0x5D, 0, 0, 1}, E_NOTIMPL},           // 4 bytes
      {{225, 0, 0, 1, 0}, E_NOTIMPL},         // byte 0 out of range
      {LzmaProps(100, 3, 0, 2), S_OK},        // tiny dictionary raised to 4096
      {LzmaProps(1 << 20, 4, 1, 2), E_NOTIMPL},  // lc + lp > 4: liblzma cannot
  };
  // A fresh decoder per row, so a rejected property block is judged on its own and not after an
  // accepted one.
  for (const auto &c : cases) {
    CLzmaDecoder dec;
    EXPECT_EQ(dec.SetDecoderProps(c.Props.data(), uint32_t(c.Props.size())), c.Expect);
  }
}

TEST(LzmaDecoder, CodeWithoutPropertiesIsInvalidArg) {
  CLzmaDecoder dec;
  // With no properties this decoder returns E_INVALIDARG, where the LZMA2 decoder above returns
  // E_NOTIMPL.
  EXPECT_EQ(Decode(dec, WithMark(), nullptr, nullptr).Res, E_INVALIDARG);
}

// An output size below the stream's length: without finish mode decoding
// stops there with S_OK; with it the stream must end there, so S_FALSE.
TEST(LzmaDecoder, PartialOutputStopsAtTheSize) {
  const CBytes props = LzmaProps();
  for (const CBytes *s : {&WithMark(), &WithoutMark()}) {
    // Sizes from one byte up to 300000, below and at the 65536-byte output buffer; all are shorter
    // than the 400000-byte stream, so finish mode always fails.
    for (uint64_t outSize : {uint64_t(1), uint64_t(12345), uint64_t(65536), uint64_t(300000)}) {
      for (bool finish : {false, true}) {
        CLzmaDecoder dec;
        dec.SetDecoderProps(props.data(), 5);
        dec.SetExactFinish(finish);
        dec.SetOutputBufferSize(0, 65536);
        const CRun r = Decode(dec, *s, nullptr, &outSize);
        EXPECT_EQ(r.Res, finish ? S_FALSE : S_OK) << outSize;
        if (!finish) {
          EXPECT_TRUE(r.Out == CBytes(Sample().begin(), Sample().begin() + ptrdiff_t(outSize)));
        }
      }
    }
  }
}

// The same decoder alternates a marked stream with an unmarked one that ends only by its output
// size, twice over, so each Code call must start from fresh state.
TEST(LzmaDecoder, SeveralStreamsOnOneObject) {
  CLzmaDecoder dec;
  const CBytes props = LzmaProps();
  ASSERT_EQ(dec.SetDecoderProps(props.data(), 5), S_OK);
  dec.SetExactFinish(1);
  const CBytes other = MakeSampleData(5000, 99);
  const CBytes otherStream = EncodeLzma(other, false);
  const uint64_t n1 = Sample().size(), n2 = other.size();
  for (int round = 0; round < 2; round++) {
    CRun r = Decode(dec, WithMark(), nullptr, &n1);
    EXPECT_EQ(r.Res, S_OK);
    EXPECT_TRUE(r.Out == Sample());
    r = Decode(dec, otherStream, nullptr, &n2);
    EXPECT_EQ(r.Res, S_OK);
    EXPECT_TRUE(r.Out == other);
  }
}

TEST(LzmaDecoder, DamagedInputIsDataError) {
  const uint64_t outSize = Sample().size();
  const CBytes &good = WithoutMark();
  std::vector<CBytes> bad;
  // Truncations, including an empty input at cut 0, and single flipped bytes; with exact finish
  // and the full output size each must end in S_FALSE.
  for (size_t cut : {size_t(0), size_t(3), good.size() / 2, good.size() - 1})
    bad.emplace_back(good.begin(), good.begin() + ptrdiff_t(cut));
  for (size_t at : {size_t(0), size_t(7), good.size() / 3, good.size() - 3}) {
    CBytes b = good;
    b[at] ^= 0x21;
    bad.push_back(b);
  }
  for (size_t i = 0; i < bad.size(); i++) {
    CLzmaDecoder dec;
    const CBytes props = LzmaProps();
    dec.SetDecoderProps(props.data(), 5);
    dec.SetExactFinish(1);
    const CRun r = Decode(dec, bad[i], nullptr, &outSize);
    EXPECT_EQ(r.Res, S_FALSE) << "case " << i;
  }
}

TEST(LzmaDecoder, StreamAndProgressErrorsPassThrough) {
  const CBytes props = LzmaProps();
  const uint64_t outSize = Sample().size();
  {
    CLzmaDecoder dec;
    dec.SetDecoderProps(props.data(), 5);
    CMemReader in(WithMark());
    in.MaxRead = 1000;
    // Reads of 1000 bytes fail once 5000 bytes have been handed out.
    in.FailAt = 5000;
    in.FailWith = E_OUTOFMEMORY;
    CMemWriter out;
    // The read error is what the caller sees once the buffered bytes run out.
    const HRESULT r = dec.Code(&in, &out, nullptr, &outSize, nullptr);
    EXPECT_TRUE(r == E_OUTOFMEMORY || r == S_FALSE);
  }
  {
    CLzmaDecoder dec;
    dec.SetDecoderProps(props.data(), 5);
    dec.SetOutputBufferSize(0, 4096);
    CMemReader in(WithMark());
    CMemWriter out;
    out.FailAfter = 10000;
    // With a 4096-byte output buffer the writer is called many times before its 10000-byte limit;
    // the test expects E_FAIL.
    EXPECT_EQ(dec.Code(&in, &out, nullptr, &outSize, nullptr), E_FAIL);
  }
  {
    CLzmaDecoder dec;
    dec.SetDecoderProps(props.data(), 5);
    dec.SetOutputBufferSize(0, 4096);
    CMemReader in(WithMark());
    CMemWriter out;
    CStopProgress progress;
    progress.StopAtOut = 50000;
    // The progress stop at 50000 output bytes must end the call with E_ABORT.
    EXPECT_EQ(dec.Code(&in, &out, nullptr, &outSize, &progress), E_ABORT);
  }
}

TEST(LzmaDecoder, InputBufferSizeWaitsForProperties) {
  CLzmaDecoder dec;
  const CBytes props = LzmaProps();
  dec.SetDecoderProps(props.data(), 5);
  dec.SetInputBufferSize(0, 7);  // not used until the next SetDecoderProps
  CMemReader in(WithMark());
  CMemWriter out;
  uint32_t reads = 0;
  struct CCounting : CMemReader {
    uint32_t *Count;
    CCounting(CBytes d, uint32_t *c) : CMemReader(std::move(d)), Count(c) {}
    HRESULT Read(void *data, uint32_t size, uint32_t *processed) override {
      ++*Count;
      // Every read asks for 0x100000 bytes, so the 7 set after the properties has not taken effect
      // for this Code call.
      EXPECT_EQ(size, 0x100000u);
      return CMemReader::Read(data, size, processed);
    }
  } counting(WithMark(), &reads);
  EXPECT_EQ(dec.Code(&counting, &out, nullptr, nullptr, nullptr), S_OK);
  EXPECT_GT(reads, 0u);
}

}  // namespace
}  // namespace NCompressTest
