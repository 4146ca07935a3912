// CLzma2Decoder: thread/memory settings, properties, finish rules, threaded
// decoding through the component interface, stream errors.
#include <gtest/gtest.h>

#include "compress/lzma2_decoder.h"
#include "tests/compress/coder_test_streams.h"

namespace NCompressTest {
namespace {

using NCompress::CLzma2Decoder;
using NCompress::CLzma2DecSettings;

// One row of the table below: the dictionary property byte, the thread count and memory limit
// handed to the decoder, then the thread count and block limits MakeSettings must report. In every
// row the input block limit is the output limit plus a sixteenth, e.g. 0x400000 + 0x40000 =
// 0x440000.
struct CThreadCase {
  uint8_t Prop;
  uint32_t Wanted;
  uint64_t Budget;
  uint32_t Threads;
  uint64_t OutBlock, InBlock;
};

// The examples of the decoder's thread formula.
const CThreadCase kThreadCases[] = {
    {40, 4, 0x80000000, 1, 0x100000000, 0x110000000},
    {16, 8, 0x80000000, 8, 0x400000, 0x440000},
    {26, 16, 0x80000000, 7, 0x8000000, 0x8800000},
    {0, 2, 0x80000000, 2, 0x100000, 0x110000},         // 4 KiB dictionary: 1 MiB blocks
    {16, 8, 0x890000 * 3, 3, 0x400000, 0x440000},     // budget for 3 blocks
    {16, 8, 0x890000 - 1, 1, 0x400000, 0x440000},     // budget below one block
};

// Each row gets a fresh decoder, set up as properties, then threads, then memory limit, so no
// earlier row's settings carry over; the property byte goes into each failure message to tell the
// rows apart.
TEST(Lzma2Decoder, ThreadCountFollowsDictionaryAndBudget) {
  for (const CThreadCase &c : kThreadCases) {
    CLzma2Decoder dec;
    dec.SetDecoderProps(&c.Prop, 1);
    dec.SetThreadCount(c.Wanted);
    dec.SetMemoryLimit(c.Budget);
    const CLzma2DecSettings s = dec.MakeSettings();
    EXPECT_EQ(s.NumThreads, c.Threads) << int(c.Prop);
    EXPECT_EQ(s.OutBlockMax, c.OutBlock) << int(c.Prop);
    EXPECT_EQ(s.InBlockMax, c.InBlock) << int(c.Prop);
  }
}

// Byte 41 and a two-byte property block are refused while 40 is accepted; a decoder never given
// properties refuses Code with E_NOTIMPL rather than decoding with a default dictionary.
TEST(Lzma2Decoder, PropertiesAreChecked) {
  CLzma2Decoder dec;
  const uint8_t p41 = 41, p40 = 40, two[2] = {16, 0};
  EXPECT_EQ(dec.SetDecoderProps(&p41, 1), E_NOTIMPL);
  EXPECT_EQ(dec.SetDecoderProps(two, 2), E_NOTIMPL);
  EXPECT_EQ(dec.SetDecoderProps(&p40, 1), S_OK);
  CLzma2Decoder unset;
  CMemReader in(EncodeLzma2(MakeSampleData(100)));
  CMemWriter out;
  EXPECT_EQ(unset.Code(&in, &out, nullptr, nullptr, nullptr), E_NOTIMPL);
}

// 3 << 19 is 1572864 bytes, built once in a function-local static and shared by every test in the
// file.
const CBytes &Sample() {
  static const CBytes data = MakeSampleData(3 << 19, 5);
  return data;
}
// 12 blocks with a dictionary reset each.
const CBytes &Blocks() {
  // 1572864 / 131072 gives the twelve 128 KiB blocks, each of which can be handed to a different
  // thread.
  static const CBytes s = EncodeLzma2Blocks(Sample(), 128 << 10, 1 << 16);
  return s;
}

struct CRun {
  HRESULT Res;
  CBytes Out;
  uint64_t InUsed;
};

// GetProcessedInSize is read after Code returns, so InUsed is the input count the decoder reports
// for this call.
CRun Decode(CLzma2Decoder &dec, const CBytes &stream, const uint64_t *inSize,
            const uint64_t *outSize, IRatioProgress *progress = nullptr) {
  CMemReader in(stream);
  CMemWriter out;
  CRun r;
  r.Res = dec.Code(&in, &out, inSize, outSize, progress);
  r.Out = out.Data;
  dec.GetProcessedInSize(&r.InUsed);
  return r;
}

// The two junk bytes fail only with exact finish and an input size that includes them; a smaller
// or larger output size fails with exact finish because the stream does not end at that size.
TEST(Lzma2Decoder, FinishRulesOnOneAndSeveralThreads) {
  const uint8_t prop = Lzma2PropFor(1 << 16);
  CBytes junk = Blocks();
  junk.insert(junk.end(), {7, 7});
  const uint64_t size = Sample().size(), smaller = size - 1000, larger = size + 1;
  const uint64_t inSize = Blocks().size(), junkSize = junk.size();
  struct {
    const char *Name;
    const CBytes *Stream;
    bool Finish;
    const uint64_t *InSize, *OutSize;
    HRESULT Expect;
  } const cases[] = {
      {"plain", &Blocks(), false, nullptr, nullptr, S_OK},
      {"exact", &Blocks(), true, &inSize, &size, S_OK},
      {"junk_exact_insize", &junk, true, &junkSize, &size, S_FALSE},
      {"junk_noexact", &junk, false, &junkSize, &size, S_OK},
      {"smaller_noexact", &Blocks(), false, nullptr, &smaller, S_OK},
      {"smaller_exact", &Blocks(), true, nullptr, &smaller, S_FALSE},
      {"larger_exact", &Blocks(), true, nullptr, &larger, S_FALSE},
  };
  // Every case runs on one, two and three threads with a fresh decoder, so results must not depend
  // on the thread count.
  for (uint32_t threads : {1u, 2u, 3u}) {
    for (const auto &c : cases) {
      CLzma2Decoder dec;
      dec.SetDecoderProps(&prop, 1);
      dec.SetThreadCount(threads);
      dec.SetExactFinish(c.Finish);
      const CRun r = Decode(dec, *c.Stream, c.InSize, c.OutSize);
      EXPECT_EQ(r.Res, c.Expect) << c.Name << " threads " << threads;
      // The expected output is the prefix up to the given size when it is below the sample, e.g.
      // 1571864 bytes for "smaller"; "larger" and no size compare the whole sample.
      const size_t want = c.OutSize != nullptr && *c.OutSize < size ? size_t(*c.OutSize) : size;
      if (r.Res == S_OK) {
        EXPECT_TRUE(r.Out == CBytes(Sample().begin(), Sample().begin() + ptrdiff_t(want))) << c.Name;
      }
    }
  }
}

// Threads stay on after a stream with cut points and go off for good after
// one without (a single block bigger than the block limit is not cut).
TEST(Lzma2Decoder, ThreadsFallAfterAStreamWithoutCuts) {
  const uint8_t prop = Lzma2PropFor(1 << 16);  // 1 MiB blocks
  // The whole 1.5 MiB sample as one block, larger than the 1 MiB block limit, so the stream offers
  // no cut point.
  const CBytes oneBlock = EncodeLzma2(Sample(), 1 << 16);
  CLzma2Decoder dec;
  dec.SetDecoderProps(&prop, 1);
  dec.SetThreadCount(2);
  const uint64_t size = Sample().size();
  EXPECT_EQ(dec.MakeSettings().NumThreads, 2u);
  CRun r = Decode(dec, Blocks(), nullptr, &size);
  EXPECT_EQ(r.Res, S_OK);
  EXPECT_EQ(dec.MakeSettings().NumThreads, 2u);
  r = Decode(dec, oneBlock, nullptr, &size);
  EXPECT_EQ(r.Res, S_OK);
  EXPECT_TRUE(r.Out == Sample());
  // After the uncut stream the decoder reports one thread for later calls, yet the next blocked
  // stream must still decode in full.
  EXPECT_EQ(dec.MakeSettings().NumThreads, 1u);
  r = Decode(dec, Blocks(), nullptr, &size);  // several streams on one object
  EXPECT_EQ(r.Res, S_OK);
  EXPECT_TRUE(r.Out == Sample());
}

// Three failures, each on a fresh decoder: a reader error after 100000 bytes in 4096-byte reads, a
// writer that stops after 300000 bytes, and a progress report that stops at 1 MiB of output; the
// test expects each to surface as its own code on every thread count.
TEST(Lzma2Decoder, StreamErrorsPassThroughOnAllThreadCounts) {
  const uint8_t prop = Lzma2PropFor(1 << 16);
  const uint64_t size = Sample().size();
  for (uint32_t threads : {1u, 2u}) {
    {
      CLzma2Decoder dec;
      dec.SetDecoderProps(&prop, 1);
      dec.SetThreadCount(threads);
      CMemReader in(Blocks());
      in.MaxRead = 4096;
      in.FailAt = 100000;
      in.FailWith = E_OUTOFMEMORY;
      CMemWriter out;
      EXPECT_EQ(dec.Code(&in, &out, nullptr, &size, nullptr), E_OUTOFMEMORY) << threads;
    }
    {
      CLzma2Decoder dec;
      dec.SetDecoderProps(&prop, 1);
      dec.SetThreadCount(threads);
      CMemReader in(Blocks());
      CMemWriter out;
      out.FailAfter = 300000;
      EXPECT_EQ(dec.Code(&in, &out, nullptr, &size, nullptr), E_FAIL) << threads;
    }
    {
      CLzma2Decoder dec;
      dec.SetDecoderProps(&prop, 1);
      dec.SetThreadCount(threads);
      CStopProgress progress;
      progress.StopAtOut = 1 << 20;
      const CRun r = Decode(dec, Blocks(), nullptr, &size, &progress);
      EXPECT_EQ(r.Res, E_ABORT) << threads;
    }
  }
}

}  // namespace
}  // namespace NCompressTest
