// The Copy coder: block sizes asked from the reader, the output size limit,
// writers that take little or nothing, errors, progress and the pull mode.
#include "compress/copy/pass_through_coder.h"

#include <gtest/gtest.h>

#include "filter_test_streams.h"
#include "test_data.h"

namespace {

using filtertest::Bytes;
using filtertest::CChunkReader;
using filtertest::CCollectWriter;
using filtertest::CProgressRecorder;

// Each case checks three things against a given output size: the block sizes the coder asks the
// reader for, the bytes that reach the writer, and the processed count.
TEST(PassThroughCoderTest, CodeHonoursTheOutputSize) {
  struct Case {
    const char *name;
    UInt64 inBytes;
    bool hasOutSize;
    UInt64 outSize;
    std::vector<UInt32> asked;  // sizes the reader is asked for
    UInt64 copied;
  };
  // With a size of 0x30000, the coder asks for a full 0x20000 block and then the 0x10000 left.
  // Without a size it asks for 0x20000 until a read gives nothing: 0x20000, then 0x5000, then 0
  // for 0x25000 bytes. A size beyond a 10-byte input still asks for whole blocks, because the
  // remaining size exceeds the block.
  const Case cases[] = {
      {"size 0 reads nothing", 100, true, 0, {}, 0},
      {"0x30000 in two blocks", 0x40000, true, 0x30000, {0x20000, 0x10000}, 0x30000},
      {"no size copies to the end", 0x25000, false, 0, {0x20000, 0x20000, 0x20000}, 0x25000},
      {"size beyond the input", 10, true, 0x30000, {0x20000, 0x20000}, 10},
  };
  for (const Case &c : cases) {
    const Bytes input = testdata::RandomBytes((UInt32)c.inBytes, 1);
    CRef<CChunkReader> in(new CChunkReader(input));
    CRef<CCollectWriter> out(new CCollectWriter());
    CRef<CPassThroughCoder> coder(new CPassThroughCoder());
    // The output size is passed by pointer; a null pointer means copy until the reader runs dry.
    EXPECT_EQ(coder->Code(in, out, nullptr, c.hasOutSize ? &c.outSize : nullptr, nullptr), S_OK) << c.name;
    EXPECT_EQ(in->asked, c.asked) << c.name;
    // Exactly the first `copied` bytes of the input must have reached the writer, no more.
    EXPECT_TRUE(out->data == Bytes(input.begin(), input.begin() + c.copied)) << c.name;
    UInt64 processed = 0;
    EXPECT_EQ(coder->GetProcessedInSize(&processed), S_OK);
    EXPECT_EQ(processed, c.copied) << c.name;
  }
}

TEST(PassThroughCoderTest, WritersAndReadersThatFail) {
  const Bytes input = testdata::RandomBytes(0x28000, 2);
  {  // a writer taking small pieces gets everything
    CRef<CChunkReader> in(new CChunkReader(input));
    // The coder must keep writing the rest of a block until the writer has taken all of it.
    CRef<CCollectWriter> out(new CCollectWriter(1000));
    CRef<CPassThroughCoder> coder(new CPassThroughCoder());
    EXPECT_EQ(coder->Code(in, out, nullptr, nullptr, nullptr), S_OK);
    EXPECT_TRUE(out->data == input);
  }
  {  // a writer that takes nothing
    CRef<CChunkReader> in(new CChunkReader(input));
    CRef<CCollectWriter> out(new CCollectWriter(0xFFFFFFFF, 100));
    CRef<CPassThroughCoder> coder(new CPassThroughCoder());
    // A writer that accepts nothing ends the copy with E_FAIL instead of looping.
    EXPECT_EQ(coder->Code(in, out, nullptr, nullptr, nullptr), E_FAIL);
  }
  {  // a writer whose reader wants no more: its success code is passed on
    CRef<CChunkReader> in(new CChunkReader(input));
    CRef<CCollectWriter> out(new CCollectWriter(0xFFFFFFFF, 100, S_WRITE_CUT));
    CRef<CPassThroughCoder> coder(new CPassThroughCoder());
    EXPECT_EQ(coder->Code(in, out, nullptr, nullptr, nullptr), S_WRITE_CUT);
  }
  {  // a read error arrives with the last bytes: they are written first
    CRef<CChunkReader> in(new CChunkReader(input, 0xFFFFFFFF, E_ABORT));
    CRef<CCollectWriter> out(new CCollectWriter());
    CRef<CPassThroughCoder> coder(new CPassThroughCoder());
    EXPECT_EQ(coder->Code(in, out, nullptr, nullptr, nullptr), E_ABORT);
    EXPECT_TRUE(out->data == input);
  }
  {  // no writer: bytes are only counted; progress reports each block
    CRef<CChunkReader> in(new CChunkReader(input));
    CRef<CProgressRecorder> progress(new CProgressRecorder());
    CRef<CPassThroughCoder> coder(new CPassThroughCoder());
    EXPECT_EQ(coder->Code(in, nullptr, nullptr, nullptr, progress), S_OK);
    // Progress gets running totals after each block, 0x20000 and then 0x28000, and the input count
    // matches the output count.
    EXPECT_EQ(progress->outs, (std::vector<UInt64>{0x20000, 0x28000}));
    EXPECT_EQ(progress->ins, progress->outs);
    // A failing progress callback stops the next Code run, and its error becomes the result.
    progress->result = E_ABORT;
    CRef<CChunkReader> again(new CChunkReader(input));
    EXPECT_EQ(coder->Code(again, nullptr, nullptr, nullptr, progress), E_ABORT);
  }
}

TEST(PassThroughCoderTest, PullModeReadsThroughAndCounts) {
  const Bytes input = testdata::RandomBytes(5000, 3);
  CRef<CPassThroughCoder> coder(new CPassThroughCoder());
  CRef<IByteReader> reader;
  // The same coder also serves as a byte reader, reached through its stream coder interface.
  ASSERT_EQ(reader.QueryFrom(static_cast<IStreamCoder *>(coder.Get())), S_OK);
  CRef<CChunkReader> in(new CChunkReader(input, 3000));
  ASSERT_EQ(coder->AttachInput(in), S_OK);
  Bytes got(6000);
  UInt32 n = 1;
  // A zero-byte read succeeds and sets n to 0, overwriting the 1 set before.
  EXPECT_EQ(reader->Read(got.data(), 0, &n), S_OK);
  EXPECT_EQ(n, 0u);
  // A 6000-byte request yields 3000 bytes: one pull read returns what one read of the attached
  // input gives, without filling the buffer.
  EXPECT_EQ(reader->Read(got.data(), 6000, &n), S_OK);
  EXPECT_EQ(n, 3000u);
  // Only 2000 of the 5000 input bytes remain.
  EXPECT_EQ(reader->Read(got.data() + 3000, 3000, &n), S_OK);
  EXPECT_EQ(n, 2000u);
  got.resize(5000);
  EXPECT_TRUE(got == input);
  UInt64 processed = 0;
  // Bytes pulled through the reader count as processed input, just as in Code.
  coder->GetProcessedInSize(&processed);
  EXPECT_EQ(processed, 5000u);
  EXPECT_EQ(coder->SetExactFinish(1), S_OK);
  EXPECT_EQ(coder->DetachInput(), S_OK);
  // After DetachInput the coder keeps no reference to the input, so the test's own reference is
  // the only one left.
  EXPECT_EQ(in->RefCount(), 1u);
}

}  // namespace
