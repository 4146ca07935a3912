// CBcj2Decoder as the mixer drives it (Code over four readers) and in pull
// mode: round trips with awkward read sizes and buffer sizes, the refill and
// end rules, and damaged or short streams.
#include "compress/bcj2/bcj2_decoder.h"

#include <gtest/gtest.h>

#include "bcj2_test_driver.h"
#include "filter_test_streams.h"
#include "synthetic_code.h"
#include "test_data.h"

namespace {

using bcj2test::Streams;
using filtertest::Bytes;
using filtertest::CChunkReader;
using filtertest::CCollectWriter;
using filtertest::CProgressRecorder;

// Outcome of one Code run: its HRESULT, the collected output, and how many bytes the decoder
// reports consumed from each of the four inputs.
struct RunResult {
  HRESULT result;
  Bytes out;
  UInt64 processed[4];
};

// exact selects exact finish, giveInSizes passes each stream's length as its declared size,
// readChunk caps each read, bufferSize (if nonzero) sets every buffer, and endResult is handed to
// each reader.
struct RunOptions {
  bool exact = true;
  bool giveInSizes = true;
  UInt32 readChunk = 0xFFFFFFFF;
  UInt32 bufferSize = 0;  // 0: the decoder's default
  HRESULT endResult = S_OK;
};

// Builds a fresh decoder with four chunked readers and one collecting writer, then runs Code.
// inSizeOverride replaces the declared size of stream overrideIndex only; the reader still holds
// the real bytes.
RunResult RunCode(const Streams &streams, const UInt64 *outSize, const RunOptions &o = {},
                  const UInt64 *inSizeOverride = nullptr, UInt32 overrideIndex = 0) {
  CRef<CBcj2Decoder> decoder(new CBcj2Decoder());
  decoder->SetExactFinish(o.exact ? 1 : 0);
  // Buffer sizes are set only when nonzero, so 0 leaves the decoder's defaults.
  if (o.bufferSize != 0) {
    for (UInt32 s = 0; s < 4; ++s)
      decoder->SetInputBufferSize(s, o.bufferSize);
    decoder->SetOutputBufferSize(0, o.bufferSize);
  }
  CRef<CChunkReader> readers[4];
  IByteReader *in[4];
  UInt64 sizes[4];
  const UInt64 *sizePtrs[4];
  for (UInt32 s = 0; s < 4; ++s) {
    readers[s] = new CChunkReader(streams[s], o.readChunk, o.endResult);
    in[s] = readers[s];
    sizes[s] = streams[s].size();
    sizePtrs[s] = &sizes[s];
  }
  if (inSizeOverride)
    sizePtrs[overrideIndex] = inSizeOverride;
  CRef<CCollectWriter> writer(new CCollectWriter());
  IByteWriter *out[1] = {writer};
  const UInt64 *outSizes[1] = {outSize};
  RunResult r;
  // Without sizes the arrays are null, and the decoder must find each end from the streams
  // themselves.
  r.result = decoder->Code(in, o.giveInSizes ? sizePtrs : nullptr, 4, out, outSize ? outSizes : nullptr, 1, nullptr);
  r.out = writer->data;
  // Queried after Code returns, so the counts are the final totals per stream.
  for (UInt32 s = 0; s < 4; ++s)
    decoder->GetProcessedInSizeAt(s, &r.processed[s]);
  return r;
}

// Uses the Wine code bytes when installed. Otherwise it falls back to synthetic code with a fixed
// seed, so the tests still run.
Bytes RealCode(UInt32 size) {
  Bytes code = testdata::ReadWinePe("kernelbase.dll", 0x1000, size);
  return code.empty() ? synthetic::X86Code(size, 9) : code;
}

TEST(Bcj2DecoderTest, RoundTripsWithAnyReadAndBufferSizes) {
  const Bytes code = RealCode(1 << 19);
  const Streams streams = bcj2test::Encode(code);
  const UInt64 size = code.size();
  struct Case {
    UInt32 readChunk, bufferSize;
  };
  // One-byte reads and buffers of 1, 5 and 7 force refills at almost every byte boundary.
  for (const Case c : {Case{0xFFFFFFFF, 0}, Case{1, 0}, Case{3, 7}, Case{4097, 1}, Case{0xFFFFFFFF, 5}}) {
    RunOptions o;
    o.readChunk = c.readChunk;
    o.bufferSize = c.bufferSize;
    const RunResult r = RunCode(streams, &size, o);
    EXPECT_EQ(r.result, S_OK) << c.readChunk << "/" << c.bufferSize;
    EXPECT_TRUE(r.out == code) << c.readChunk << "/" << c.bufferSize;
    // Every stream must be consumed completely.
    for (UInt32 s = 0; s < 4; ++s)
      EXPECT_EQ(r.processed[s], streams[s].size()) << s;
  }
  // Without an output size the output ends with the main stream.
  const RunResult r = RunCode(streams, nullptr);
  EXPECT_EQ(r.result, S_OK);
  EXPECT_TRUE(r.out == code);
}

TEST(Bcj2DecoderTest, RejectsWrongStreamCounts) {
  CRef<CBcj2Decoder> decoder(new CBcj2Decoder());
  CRef<CChunkReader> reader(new CChunkReader({}));
  CRef<CCollectWriter> writer(new CCollectWriter());
  IByteReader *in[4] = {reader, reader, reader, reader};
  IByteWriter *out[2] = {writer, writer};
  // Anything other than four inputs and one output is rejected before decoding.
  EXPECT_EQ(decoder->Code(in, nullptr, 3, out, nullptr, 1, nullptr), E_INVALIDARG);
  EXPECT_EQ(decoder->Code(in, nullptr, 4, out, nullptr, 2, nullptr), E_INVALIDARG);
}

// A call stream of 6 bytes: the first refill hands 4 to the decoder and
// holds 2 back; the next call target cannot be completed.
TEST(Bcj2DecoderTest, CallStreamEndingInsideATarget) {
  // Two calls back to offset 0 (operands -5 and -11). Both targets are inside the data, giving two
  // 4-byte entries.
  const Bytes code = {0xE8, 0xFB, 0xFF, 0xFF, 0xFF, 0x90, 0xE8, 0xF5, 0xFF, 0xFF, 0xFF, 0x90};
  Streams streams = bcj2test::Encode(code);
  ASSERT_EQ(streams[1].size(), 8u);
  streams[1].resize(6);
  const UInt64 size = code.size();
  for (bool exact : {false, true}) {
    RunOptions o;
    o.exact = exact;
    const RunResult r = RunCode(streams, &size, o);
    EXPECT_EQ(r.result, S_FALSE);
    // Seven bytes decode: the first call, the nop and the second opcode. The second operand needs
    // four call-stream bytes, but only two remain.
    EXPECT_TRUE(r.out == Bytes(code.begin(), code.begin() + 7));
    EXPECT_EQ(r.processed[1], 4u);  // the 2 held-back bytes are not consumed
  }
}

// With exact finish, every declared input must be consumed and output must reach the end. Without
// it, extra declared input or an early output stop is S_OK. An output size beyond what the streams
// hold is S_FALSE in either mode.
TEST(Bcj2DecoderTest, EndRules) {
  const Bytes code = synthetic::X86Code(5000, 4);
  const Streams streams = bcj2test::Encode(code);
  const UInt64 size = code.size();
  struct Case {
    const char *name;
    bool exact;
    UInt64 outSize;
    UInt32 overrideStream;  // 4: none
    UInt64 inSize;
    HRESULT expected;
  };
  const Case cases[] = {
      {"exact", true, size, 4, 0, S_OK},
      {"input size larger than consumed", true, size, 0, streams[0].size() + 1, S_FALSE},
      {"range coder size larger", true, size, 3, streams[3].size() + 1, S_FALSE},
      {"input size larger, no exact finish", false, size, 0, streams[0].size() + 1, S_OK},
      {"output size short of the end", true, size - 100, 4, 0, S_FALSE},
      {"output size short, no exact finish", false, size - 100, 4, 0, S_OK},
      {"output size beyond the streams", false, size + 1, 4, 0, S_FALSE},
  };
  for (const Case &c : cases) {
    RunOptions o;
    o.exact = c.exact;
    const RunResult r = RunCode(streams, &c.outSize, o, c.overrideStream < 4 ? &c.inSize : nullptr,
                                c.overrideStream);
    EXPECT_EQ(r.result, c.expected) << c.name;
    // The output is always the first min(outSize, code size) bytes of the code.
    const size_t made = std::min<size_t>(c.outSize, code.size());
    EXPECT_TRUE(r.out == Bytes(code.begin(), code.begin() + made)) << c.name;
  }
}

TEST(Bcj2DecoderTest, OutputSizeInsideAnOperand) {
  const Bytes code = {0x90, 0x90, 0xE8, 0x10, 0x00, 0x00, 0x00, 0x90, 0xC3};
  // The member end of 2^32 lets the call to 23, past the nine bytes, still be converted.
  const Streams streams = bcj2test::Encode(code, 0x100000000ull);
  ASSERT_EQ(streams[1].size(), 4u);
  const UInt64 cut = 5;
  RunOptions loose;
  loose.exact = false;
  loose.giveInSizes = false;
  // Cut at 5, inside the operand. Loose mode returns S_OK with 5 bytes but takes the whole 4-byte
  // target from the call stream. Exact mode at 921 gives S_FALSE.
  RunResult r = RunCode(streams, &cut, loose);
  EXPECT_EQ(r.result, S_OK);
  EXPECT_TRUE(r.out == Bytes(code.begin(), code.begin() + 5));
  EXPECT_EQ(r.processed[1], 4u);
  r = RunCode(streams, &cut);
  EXPECT_EQ(r.result, S_FALSE);
}

TEST(Bcj2DecoderTest, DamagedAndFailingInputs) {
  const Bytes code = synthetic::X86Code(20000, 6);
  const Streams streams = bcj2test::Encode(code);
  const UInt64 size = code.size();
  // Each stream is cut to nothing, half or one byte short and read in 333-byte pieces without
  // declared sizes. Every case must end in S_FALSE, never a crash or success.
  for (UInt32 s = 0; s < 4; ++s) {
    for (size_t keep : {size_t{0}, streams[s].size() / 2, streams[s].size() - 1}) {
      Streams cut = streams;
      cut[s].resize(keep);
      for (bool exact : {false, true}) {
        RunOptions o;
        o.exact = exact;
        o.giveInSizes = false;
        o.readChunk = 333;
        EXPECT_EQ(RunCode(cut, &size, o).result, S_FALSE) << s << " " << keep << " " << exact;
      }
    }
  }
  // A read error is returned as it is.
  RunOptions failing;
  failing.endResult = E_ABORT;
  // E_ABORT from the readers comes back from Code unchanged.
  EXPECT_EQ(RunCode(streams, &size, failing).result, E_ABORT);
  // A range coder that cannot come from an encoder.
  Streams bad = streams;
  // A range coder whose first byte is nonzero is data, not a read error, so S_FALSE.
  bad[3][0] = 0x80;
  EXPECT_EQ(RunCode(bad, &size).result, S_FALSE);
}

TEST(Bcj2DecoderTest, WriterCutAndProgress) {
  // Nine MiB of output is enough for exactly two progress reports at the 4 MiB spacing checked
  // below.
  const Bytes code = synthetic::X86Code(9 << 20, 8);
  const Streams streams = bcj2test::Encode(code);
  const UInt64 size = code.size();
  CRef<CBcj2Decoder> decoder(new CBcj2Decoder());
  CRef<CChunkReader> readers[4];
  IByteReader *in[4];
  for (UInt32 s = 0; s < 4; ++s) {
    readers[s] = new CChunkReader(streams[s]);
    in[s] = readers[s];
  }
  CRef<CCollectWriter> writer(new CCollectWriter());
  CRef<CProgressRecorder> progress(new CProgressRecorder());
  IByteWriter *out[1] = {writer};
  const UInt64 *outSizes[1] = {&size};
  ASSERT_EQ(decoder->Code(in, nullptr, 4, out, outSizes, 1, progress), S_OK);
  EXPECT_TRUE(writer->data == code);
  // At most once per 4 MiB of output.
  ASSERT_EQ(progress->outs.size(), 2u);
  EXPECT_GE(progress->outs[0], 4u << 20);
  EXPECT_GE(progress->outs[1] - progress->outs[0], 4u << 20);
  EXPECT_GT(progress->ins[1], progress->outs[1]);  // output plus range-coder bytes

  // A writer that stops taking data ends decoding with its result.
  for (UInt32 s = 0; s < 4; ++s) {
    readers[s] = new CChunkReader(streams[s]);
    in[s] = readers[s];
  }
  CRef<CCollectWriter> cutter(new CCollectWriter(0xFFFFFFFF, 1000, S_WRITE_CUT));
  out[0] = cutter;
  // Code ends with the writer's S_WRITE_CUT rather than its own result.
  EXPECT_EQ(decoder->Code(in, nullptr, 4, out, outSizes, 1, nullptr), S_WRITE_CUT);
}

TEST(Bcj2DecoderTest, AnswersItsInterfaceList) {
  CRef<CBcj2Decoder> decoder(new CBcj2Decoder());
  IMultiStreamCoder *primary = decoder.Get();
  void *out = nullptr;
  ASSERT_EQ(primary->QueryInterface(kBaseInterfaceId, &out), S_OK);
  // The base interface must resolve to the primary pointer itself.
  EXPECT_EQ(out, static_cast<void *>(primary));
  // Each successful query added a reference. Releasing it right away keeps the count at 1 for the
  // final check.
  decoder->Release();
  for (const GUID *iid : {&IID_IFinishModeSink, &IID_IInSizeReport2, &IID_IInStreamSink2, &IID_IByteReader,
                          &IID_IOutSizeSink, &IID_IBufSizeSink}) {
    ASSERT_EQ(primary->QueryInterface(*iid, &out), S_OK);
    decoder->Release();
  }
  // The decoder offers no single-stream coder interface.
  EXPECT_EQ(primary->QueryInterface(IID_IStreamCoder, &out), E_NOINTERFACE);
  EXPECT_EQ(decoder->RefCount(), 1u);
}

// Pull mode: inputs are attached one by one, the output size is set or left null, and Read runs in
// 777-byte pieces until it returns 0 bytes. Exact finish is on only when the size is given.
TEST(Bcj2DecoderTest, PullModeReadsTheSameBytes) {
  const Bytes code = RealCode(1 << 17);
  const Streams streams = bcj2test::Encode(code);
  for (bool withSize : {true, false}) {
    CRef<CBcj2Decoder> decoder(new CBcj2Decoder());
    decoder->SetExactFinish(withSize ? 1 : 0);
    for (UInt32 s = 0; s < 4; ++s) {
      CRef<CChunkReader> reader(new CChunkReader(streams[s], 1000));
      ASSERT_EQ(decoder->AttachInputAt(s, reader), S_OK);
    }
    const UInt64 size = code.size();
    ASSERT_EQ(decoder->SetOutputSize(withSize ? &size : nullptr), S_OK);
    Bytes got;
    Byte piece[777];
    for (;;) {
      UInt32 n = 0;
      // Every Read returns S_OK, and a count of 0 marks the end.
      const HRESULT r = decoder->Read(piece, sizeof(piece), &n);
      ASSERT_EQ(r, S_OK);
      if (n == 0)
        break;
      got.insert(got.end(), piece, piece + n);
    }
    EXPECT_TRUE(got == code) << withSize;
    // Each attached input must detach cleanly after the end.
    for (UInt32 s = 0; s < 4; ++s)
      EXPECT_EQ(decoder->DetachInputAt(s), S_OK);
  }
}

TEST(Bcj2DecoderTest, PullModeShortCallStream) {
  const Bytes code = {0xE8, 0xFB, 0xFF, 0xFF, 0xFF, 0x90, 0xE8, 0xF5, 0xFF, 0xFF, 0xFF, 0x90};
  Streams streams = bcj2test::Encode(code);
  streams[1].resize(6);
  CRef<CBcj2Decoder> decoder(new CBcj2Decoder());
  for (UInt32 s = 0; s < 4; ++s) {
    CRef<CChunkReader> reader(new CChunkReader(streams[s]));
    decoder->AttachInputAt(s, reader);
  }
  const UInt64 size = code.size();
  ASSERT_EQ(decoder->SetOutputSize(&size), S_OK);
  Byte out[64];
  UInt32 n = 0;
  // Pull mode matches Code on the same short call stream. The first Read yields the 7 bytes that
  // decode, and the next reports S_FALSE with nothing.
  EXPECT_EQ(decoder->Read(out, sizeof(out), &n), S_OK);  // the part that decodes
  EXPECT_EQ(n, 7u);
  EXPECT_EQ(decoder->Read(out, sizeof(out), &n), S_FALSE);
  EXPECT_EQ(n, 0u);
}

}  // namespace
