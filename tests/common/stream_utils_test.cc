/*
 * Tests the loops that read and write whole buffers over byte-stream interfaces, using two fakes.
 * The reader returns at most a fixed step per call and can fail once its data is used up. The
 * writer accepts at most a limit per call and never touches memory. Both record every size they
 * were asked for, so the tests can check how ReadFully, ReadExactly and WriteFully shrink their
 * requests after partial transfers, and where each loop stops.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <vector>

#include "common/stream_utils.h"

namespace {

// Hands out at most `step` bytes per read from a fixed buffer, then
// optionally fails.
class CFakeReader : public IByteReader {
 public:
  CFakeReader(std::vector<Byte> data, UInt32 step, HRESULT failAtEnd = S_OK)
      : _data(std::move(data)), _step(step), _failAtEnd(failAtEnd) {}
  COMPONENT_ANSWERS(IByteReader)
  HRESULT Read(void *out, UInt32 size, UInt32 *processed) override {
    // Cleared first so that zero-size and failing calls report no bytes.
    if (processed)
      *processed = 0;
    asked.push_back(size);
    if (size == 0)
      return S_OK;
    // The smallest of the request, the step and the bytes left; it becomes 0 once the data is
    // exhausted.
    UInt32 n = std::min<UInt32>({size, _step, (UInt32)(_data.size() - _pos)});
    // Without a configured failure, exhaustion returns S_OK with 0 bytes, which is the normal
    // end-of-data signal.
    if (n == 0 && _failAtEnd != S_OK)
      return _failAtEnd;
    std::memcpy(out, _data.data() + _pos, n);
    _pos += n;
    if (processed)
      *processed = n;
    return S_OK;
  }
  std::vector<UInt32> asked;

 private:
  std::vector<Byte> _data;
  UInt32 _step;
  HRESULT _failAtEnd;
  // Read position in _data; it only moves forward.
  size_t _pos = 0;
};

// Accepts at most `limit` bytes per write, never touching the data, so that
// huge sizes can be offered; records every size offered.
class CFakeWriter : public IByteWriter {
 public:
  explicit CFakeWriter(UInt32 limit, HRESULT result = S_OK) : _limit(limit), _result(result) {}
  COMPONENT_ANSWERS(IByteWriter)
  HRESULT Write(const void *, UInt32 size, UInt32 *processed) override {
    offered.push_back(size);
    // The data pointer is never used, so offered sizes may exceed any real buffer.
    const UInt32 n = std::min(size, _limit);
    if (processed)
      *processed = n;
    return _result;
  }
  std::vector<UInt32> offered;

 private:
  UInt32 _limit;
  HRESULT _result;
};

TEST(StreamUtils, ReadFullyCollectsShortReads) {
  CFakeReader reader({1, 2, 3, 4, 5, 6, 7}, 3);
  Byte buf[10] = {};
  UInt64 size = 10;
  EXPECT_EQ(ReadFully(&reader, buf, &size), S_OK);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(buf[6], 7);
  // Seven bytes in steps of 3: asks 10 (gets 3), 7 (gets 3), 4 (gets 1), 3 (gets 0, so the loop
  // ends).
  EXPECT_EQ(reader.asked, (std::vector<UInt32>{10, 7, 4, 3}));
}

TEST(StreamUtils, ReadFullyStopsAtAnErrorWithTheCountSoFar) {
  CFakeReader reader({1, 2, 3, 4}, 4, E_FAIL);
  Byte buf[8];
  UInt64 size = 8;
  EXPECT_EQ(ReadFully(&reader, buf, &size), E_FAIL);
  // The error is returned, and size still reports the 4 bytes read before it.
  EXPECT_EQ(size, 4u);
}

TEST(StreamUtils, ReadExactlyReportsShortInputAsDataError) {
  Byte buf[8];
  CFakeReader shortReader({1, 2, 3}, 2);
  // Input shorter than requested is S_FALSE, not an error code.
  EXPECT_EQ(ReadExactly(&shortReader, buf, 4), S_FALSE);
  CFakeReader exact({1, 2, 3, 4}, 1);
  EXPECT_EQ(ReadExactly(&exact, buf, 4), S_OK);
  CFakeReader failing({}, 1, E_ABORT);
  EXPECT_EQ(ReadExactly(&failing, buf, 4), E_ABORT);
  CFakeReader empty({}, 1);
  // A zero-length request succeeds without reading.
  EXPECT_EQ(ReadExactly(&empty, buf, 0), S_OK);
}

TEST(StreamUtils, WriteFullySplitsAbove2GiB) {
  CFakeWriter writer(0xFFFFFFFFu);
  static Byte dummy;
  const UInt64 size = (3ull << 31) + 5;  // never read: the writer only counts
  EXPECT_EQ(WriteFully(&writer, &dummy, size), S_OK);
  // (3 << 31) + 5 goes out as three 0x80000000 chunks and then 5. Each chunk is capped at 2 GiB
  // even though the writer would take more.
  EXPECT_EQ(writer.offered, (std::vector<UInt32>{0x80000000u, 0x80000000u, 0x80000000u, 5}));
}

TEST(StreamUtils, WriteFullyEndsOnZeroByteWritesAndErrors) {
  Byte data[16] = {};
  CFakeWriter partial(6);
  EXPECT_EQ(WriteFully(&partial, data, 16), S_OK);
  // With a limit of 6: offered 16, writes 6; offered 10, writes 6; offered 4, writes 4.
  EXPECT_EQ(partial.offered, (std::vector<UInt32>{16, 10, 4}));
  CFakeWriter stuck(0);
  // A writer that reports success but takes no bytes ends the loop with E_FAIL instead of
  // spinning.
  EXPECT_EQ(WriteFully(&stuck, data, 16), E_FAIL);
  CFakeWriter failing(16, E_ABORT);
  EXPECT_EQ(WriteFully(&failing, data, 16), E_ABORT);
  CFakeWriter cut(0, S_WRITE_CUT);
  // S_WRITE_CUT is passed through unchanged, even with no bytes taken.
  EXPECT_EQ(WriteFully(&cut, data, 16), S_WRITE_CUT);
}

}  // namespace
