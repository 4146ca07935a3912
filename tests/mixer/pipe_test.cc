// The pipe protocol between one writing and one reading thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "compress/mixer/stream_pipe.h"

namespace {

// Holds a pipe plus one reader end and one writer end on it. Events are created and the pipe reset
// before either end is attached. The tests signal that one side has left by releasing that side's
// reference.
struct PipeWithEnds {
  CStreamPipe pipe;
  CRef<IByteReader> reader;
  CRef<IByteWriter> writer;
  PipeWithEnds() {
    EXPECT_EQ(pipe.CreateEvents(), S_OK);
    EXPECT_EQ(pipe.Reset(), S_OK);
    reader = new CPipeReader(&pipe);
    writer = new CPipeWriter(&pipe);
  }
};

// 62 bytes. The reads in the first test are sized against this length.
const std::string kText = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

TEST(StreamPipe, ReaderTakesOneWriteInSeveralReads) {
  PipeWithEnds p;
  HRESULT writeResult = E_FAIL;
  UInt32 written = 0;
  std::thread writerThread([&] {
    writeResult = p.writer->Write(kText.data(), (UInt32)kText.size(), &written);
    // Releasing the writer end is what ends the stream for the reader. Without it, the reads after
    // the loop would wait for more data instead of returning 0.
    p.writer.Release();  // end of stream
  });
  std::string got;
  // With 62 bytes the reads take 5, then 20, then min(100, 37) = 37. A 100-byte buffer fits the
  // largest request.
  const UInt32 sizes[] = {5, 20, 100};  // the last asks for more than is left
  for (UInt32 size : sizes) {
    char buffer[100];
    UInt32 n = 0;
    ASSERT_EQ(p.reader->Read(buffer, size, &n), S_OK);
    EXPECT_EQ(n, std::min<UInt32>(size, (UInt32)(kText.size() - got.size())));
    got.append(buffer, n);
  }
  char buffer[10];
  // Preset to 7 so the check shows that Read wrote 0 itself instead of leaving `n` untouched.
  UInt32 n = 7;
  EXPECT_EQ(p.reader->Read(buffer, sizeof buffer, &n), S_OK);
  EXPECT_EQ(n, 0u);  // writer released: end of data
  EXPECT_EQ(p.reader->Read(buffer, sizeof buffer, &n), S_OK);
  EXPECT_EQ(n, 0u);  // and it stays the end
  // Join first: `writeResult` and `written` belong to the writer thread until it has finished.
  writerThread.join();
  EXPECT_EQ(got, kText);
  EXPECT_EQ(writeResult, S_OK);
  EXPECT_EQ(written, kText.size());
  // PassedTotal counts the bytes that crossed the pipe, here the whole single write.
  EXPECT_EQ(p.pipe.PassedTotal, kText.size());
}

TEST(StreamPipe, ReaderLeavingMidWriteCutsThatWriteAndEveryLaterOne) {
  PipeWithEnds p;
  HRESULT results[3] = {E_FAIL, E_FAIL, E_FAIL};
  UInt32 written[3] = {99, 99, 99};
  std::thread writerThread([&] {
    // Three whole-text writes. Only 10 bytes of the first one are ever read.
    for (int i = 0; i < 3; i++)
      results[i] = p.writer->Write(kText.data(), (UInt32)kText.size(), &written[i]);
  });
  char buffer[10];
  UInt32 n = 0;
  ASSERT_EQ(p.reader->Read(buffer, sizeof buffer, &n), S_OK);
  EXPECT_EQ(n, 10u);
  p.reader.Release();  // leaves with the rest of the write untaken
  writerThread.join();
  EXPECT_EQ(results[0], S_OK);
  // The first write reports success with just the 10 bytes taken before the reader left, not the
  // full 62.
  EXPECT_EQ(written[0], 10u);
  // Every write after the reader left fails with S_WRITE_CUT and 0 bytes, and the pipe keeps
  // WriteCut set.
  EXPECT_EQ(results[1], S_WRITE_CUT);
  EXPECT_EQ(written[1], 0u);
  EXPECT_EQ(results[2], S_WRITE_CUT);
  EXPECT_TRUE(p.pipe.WriteCut);
}

TEST(StreamPipe, ReaderLeavingWakesABlockedWriter) {
  PipeWithEnds p;
  HRESULT result = E_FAIL;
  UInt32 written = 99;
  std::thread writerThread([&] { result = p.writer->Write(kText.data(), (UInt32)kText.size(), &written); });
  p.reader.Release();  // before or after the writer blocks: either way it must wake
  writerThread.join();
  EXPECT_EQ(result, S_WRITE_CUT);
  EXPECT_EQ(written, 0u);
}

TEST(StreamPipe, WriterLeavingEndsABlockedRead) {
  PipeWithEnds p;
  // Preset to 99 so the check shows that the woken Read set it to 0. The writer leaving is an end
  // of data, not an error.
  UInt32 n = 99;
  HRESULT result = E_FAIL;
  std::thread readerThread([&] {
    char buffer[10];
    result = p.reader->Read(buffer, sizeof buffer, &n);
  });
  p.writer.Release();
  readerThread.join();
  EXPECT_EQ(result, S_OK);
  EXPECT_EQ(n, 0u);
}

TEST(StreamPipe, ZeroSizesReturnAtOnce) {
  PipeWithEnds p;
  UInt32 n = 5;
  // A zero size returns S_OK at once, with a null buffer and, two lines on, even with a null count
  // pointer.
  EXPECT_EQ(p.reader->Read(nullptr, 0, &n), S_OK);
  EXPECT_EQ(n, 0u);
  n = 5;
  EXPECT_EQ(p.writer->Write("x", 0, &n), S_OK);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(p.reader->Read(nullptr, 0, nullptr), S_OK);
}

TEST(StreamPipe, ManyWritesOfRandomSizesArriveInOrder) {
  PipeWithEnds p;
  std::string source;
  for (int i = 0; i < 200000; i++)
    source.push_back((char)(i * 7 + i / 251));
  std::thread writerThread([&] {
    size_t pos = 0, step = 1;
    while (pos < source.size()) {
      const UInt32 size = (UInt32)std::min(source.size() - pos, step);
      UInt32 done = 0;
      ASSERT_EQ(p.writer->Write(source.data() + pos, size, &done), S_OK);
      ASSERT_EQ(done, size);
      pos += done;
      // The write sizes run 1, 6, 31, 156, 781, 3906, then 3906*5 % 9973 + 1 = 9558. They always
      // lie in 1..9973, so each pass moves `pos` forward.
      step = step * 5 % 9973 + 1;
    }
    p.writer.Release();
  });
  std::string got;
  UInt32 ask = 3;
  for (;;) {
    char buffer[8192];
    UInt32 n = 0;
    ASSERT_EQ(p.reader->Read(buffer, ask, &n), S_OK);
    // `ask` is never 0, so a zero count here can only mean the writer has released its end.
    if (n == 0)
      break;
    got.append(buffer, n);
    // The read sizes run 3, 22, 155, 1086, 7603, then 7603*7 % 8191 + 1 = 4076. They stay in
    // 1..8191, inside the 8192-byte buffer.
    ask = ask * 7 % 8191 + 1;
  }
  writerThread.join();
  EXPECT_EQ(got, source);
  EXPECT_EQ(p.pipe.PassedTotal, source.size());
}

}  // namespace
