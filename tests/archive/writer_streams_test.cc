// The packed streams the writer produces: LZMA without end marker,
// multi-block LZMA2 with a dictionary reset at every piece, and the
// whole-buffer converters, each checked by decoding with liblzma.
#include <gtest/gtest.h>
#include <lzma.h>

#include "tools/archive_writer/filter_pass.h"
#include "tools/archive_writer/lzma2_blocks.h"
#include "tools/archive_writer/lzma_encoders.h"

using namespace N7zOut;

namespace {

// Builds deterministic pseudo-random bytes from a linear congruential step, so every run and every
// test sees the same input. About one pick in six emits 0xE8 and a four-byte operand whose upper
// two bytes are zero, which gives the branch converters operands to rewrite. Every other pick
// takes one byte from a fixed nine-byte list.
std::vector<Byte> SampleCode(size_t size) {
  std::vector<Byte> out;
  UInt32 x = 7;
  while (out.size() < size) {
    x = x * 1103515245u + 12345u;
    const UInt32 r = x >> 16;
    if (r % 6 == 0) {
      out.push_back(0xE8);
      for (int i = 0; i < 4; i++)
        out.push_back(Byte(i < 2 ? r >> (4 * i) : 0));
    } else {
      out.push_back(Byte("\x48\x89\xC3\x8B\x45\x10\x90\x0F\x85"[r % 9]));
    }
  }
  // The last 0xE8 group can push up to four bytes past `size`, and this trims that tail so the
  // length is exact.
  out.resize(size);
  return out;
}

bool RawDecode(const lzma_filter *chain, const std::vector<Byte> &packed, size_t outSize,
               std::vector<Byte> &out) {
  // The buffer has 16 bytes of slack past the expected size, so a decoder that writes too much
  // shows up as a longer `out` rather than being cut off at exactly the right length.
  out.assign(outSize + 16, 0);
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&s, chain) != LZMA_OK)
    return false;
  s.next_in = packed.data();
  s.avail_in = packed.size();
  s.next_out = out.data();
  s.avail_out = out.size();
  lzma_ret ret;
  // Calls lzma_code with LZMA_FINISH until it stops returning LZMA_OK, fills the buffer or
  // consumes all input.
  do
    ret = lzma_code(&s, LZMA_FINISH);
  while (ret == LZMA_OK && s.avail_out > 0 && s.avail_in > 0);
  // Keeps only the bytes the decoder actually produced.
  out.resize(out.size() - s.avail_out);
  // LZMA_OK is accepted as well as LZMA_STREAM_END, so success rests on no error and every packed
  // byte being consumed.
  const bool ok = (ret == LZMA_STREAM_END || ret == LZMA_OK) && s.avail_in == 0;
  lzma_end(&s);
  return ok;
}

bool DecodeLzma2(const std::vector<Byte> &packed, const std::vector<Byte> &props, size_t size,
                 std::vector<Byte> &out) {
  lzma_filter filter = {LZMA_FILTER_LZMA2, nullptr};
  // Rebuilds the LZMA2 options from the writer's property bytes; the allocated options are freed
  // after decoding, whatever the result.
  if (lzma_properties_decode(&filter, nullptr, props.data(), props.size()) != LZMA_OK)
    return false;
  lzma_filter chain[2] = {filter, {LZMA_VLI_UNKNOWN, nullptr}};
  const bool ok = RawDecode(chain, packed, size, out);
  free(filter.options);
  return ok;
}

TEST(WriterStreams, LzmaHasFivePropertyBytesAndNoEndMarker) {
  const std::vector<Byte> data = SampleCode(30000);
  CLzmaParams params;
  params.dictSize = 1 << 16;
  std::vector<Byte> packed, props;
  ASSERT_EQ(EncodeLzma(data.data(), data.size(), params, EFilter::kNone, 1, packed, props), S_OK);
  ASSERT_EQ(props.size(), 5u);
  // The property byte is (pb * 5 + lp) * 9 + lc: (2 * 5 + 0) * 9 + 3 = 93 = 0x5D.
  EXPECT_EQ(props[0], 0x5D);  // lc 3, lp 0, pb 2
  // Bytes 1 to 4 hold the dictionary size little-endian: 65536 is 00 00 01 00.
  EXPECT_EQ(props[1] | props[2] << 8 | props[3] << 16 | UInt32(props[4]) << 24, 1u << 16);

  // A decoder that knows the size and refuses an end marker reads it all.
  lzma_options_lzma options{};
  options.dict_size = 1 << 16;
  options.lc = 3;
  options.pb = 2;
  options.ext_flags = 0;
  // Gives the decoder the exact uncompressed size, which is how it knows where a stream without an
  // end marker stops.
  lzma_set_ext_size(options, data.size());
  lzma_filter chain[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  std::vector<Byte> out;
  ASSERT_TRUE(RawDecode(chain, packed, data.size(), out));
  EXPECT_EQ(out, data);
}

// Control bytes of the LZMA2 chunks: how many reset the dictionary, and
// whether exactly one end marker closes the stream.
struct ChunkCount {
  size_t dictResets = 0, chunks = 0;
  bool endAtLast = false;
};

// Walks the chunk headers, jumping over each payload, and counts chunks until a zero control byte.
// If the walk runs off the end without one, endAtLast stays false.
ChunkCount ScanLzma2(const std::vector<Byte> &s) {
  ChunkCount c;
  size_t pos = 0;
  while (pos < s.size()) {
    const Byte control = s[pos];
    if (control == 0) {
      c.endAtLast = pos + 1 == s.size();
      return c;
    }
    c.chunks++;
    // Control 1 is a stored chunk that resets the dictionary, and 0xE0 and above is an LZMA chunk
    // that does.
    if (control == 1 || control >= 0xE0)
      c.dictResets++;
    if (control < 0x80) {  // stored chunk
      // Stored chunk: the control byte, then a big-endian size minus one, then the data. For
      // example, 01 00 FF holds 256 bytes, so the next chunk starts 259 bytes later.
      pos += 3 + ((s[pos + 1] << 8) | s[pos + 2]) + 1;
    } else {
      // LZMA chunk: the control byte, two bytes of unpacked size, then two bytes of packed size
      // minus one. Controls from 0xC0 up add one properties byte. For example, 0xE0 with a packed
      // field of 0x0123 moves pos by 5 + 1 + 292 = 298.
      const size_t packed = ((s[pos + 3] << 8) | s[pos + 4]) + 1;
      pos += 5 + (control >= 0xC0 ? 1 : 0) + packed;
    }
  }
  return c;
}

TEST(WriterStreams, Lzma2BlocksResetTheDictionaryAtEveryPiece) {
  const std::vector<Byte> data = SampleCode(20000);
  CLzmaParams params;
  struct {
    UInt64 blockSize;
    size_t pieces;
  } const cases[] = {{4096, 5}, {10000, 2}, {20000, 1}, {1 << 20, 1}};
  for (const auto &c : cases) {
    std::vector<Byte> one, three, props;
    ASSERT_EQ(EncodeLzma2Blocks(data.data(), data.size(), params, c.blockSize, 1, one, props), S_OK);
    ASSERT_EQ(EncodeLzma2Blocks(data.data(), data.size(), params, c.blockSize, 3, three, props), S_OK);
    EXPECT_EQ(one, three) << "threads must not change the stream";
    const ChunkCount scan = ScanLzma2(one);
    EXPECT_EQ(scan.dictResets, c.pieces) << c.blockSize;
    EXPECT_TRUE(scan.endAtLast);
    std::vector<Byte> out;
    ASSERT_TRUE(DecodeLzma2(one, props, data.size(), out));
    EXPECT_EQ(out, data);
  }
  std::vector<Byte> packed, props;
  // Empty input must give a stream that holds only the zero end byte.
  ASSERT_EQ(EncodeLzma2Blocks(data.data(), 0, params, 4096, 2, packed, props), S_OK);
  EXPECT_EQ(packed, std::vector<Byte>{0});
  // A block size of zero is rejected rather than treated as one block.
  EXPECT_EQ(EncodeLzma2Blocks(data.data(), data.size(), params, 0, 2, packed, props), E_INVALIDARG);
}

// Our whole-buffer conversion must be what liblzma's converter makes of the
// same data in front of its compressor.
TEST(WriterStreams, WholeBufferConversionMatchesLiblzma) {
  // Code-like bytes for x86, random bytes for the others (every converter
  // finds branch patterns there).
  std::vector<Byte> data = SampleCode(12345);
  // Overwrites the second half with the top byte of a second generator, so the data is half
  // code-like and half random.
  UInt32 x = 99;
  for (size_t i = data.size() / 2; i < data.size(); i++)
    data[i] = Byte((x = x * 1103515245u + 12345u) >> 24);
  const EFilter filters[] = {EFilter::kX86,  EFilter::kPpc,   EFilter::kIa64, EFilter::kArm,
                             EFilter::kArmt, EFilter::kSparc, EFilter::kDelta};
  CLzmaParams params;
  params.level = 1;
  for (EFilter f : filters) {
    std::vector<Byte> ours, packed, props, theirs;
    ASSERT_EQ(ApplyFilter(data.data(), data.size(), f, 3, ours), S_OK);
    ASSERT_EQ(EncodeLzma2(data.data(), data.size(), params, f, 3, packed, props), S_OK);
    // Decoding with the LZMA2 filter alone undoes only the compression, so `theirs` is the
    // converted buffer exactly as the encoder fed it to the compressor.
    ASSERT_TRUE(DecodeLzma2(packed, props, data.size(), theirs));
    EXPECT_EQ(ours, theirs) << int(f);
    // Every converter must change something here, or the equality above could pass with both sides
    // left untouched.
    EXPECT_NE(ours, data) << int(f);
  }
  std::vector<Byte> out;
  // Delta distances 0 and 257 lie just outside the accepted range and must fail.
  EXPECT_EQ(ApplyFilter(data.data(), data.size(), EFilter::kDelta, 0, out), E_INVALIDARG);
  EXPECT_EQ(ApplyFilter(data.data(), data.size(), EFilter::kDelta, 257, out), E_INVALIDARG);
}

}  // namespace
