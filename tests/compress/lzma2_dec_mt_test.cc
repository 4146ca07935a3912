// The LZMA2 stream decoder below the component layer: single-threaded and
// threaded decoding must agree on every stream, whole or damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "compress/lzma2_dec_mt.h"
#include "compress/lzma2_format.h"
#include "compress/sdk_codes.h"
#include "tests/compress/lzma_test_streams.h"

namespace NCompressTest {
namespace {

using namespace NCompress;

struct CMemIn : ILzmaInStream {
  const CBytes *Data;
  size_t Pos = 0;
  size_t MaxRead;
  explicit CMemIn(const CBytes &data, size_t maxRead = 1 << 30) : Data(&data), MaxRead(maxRead) {
    Read = [](ILzmaInStream *self, void *buf, size_t *size) {
      auto *me = static_cast<CMemIn *>(self);
      size_t n = std::min({*size, me->MaxRead, me->Data->size() - me->Pos});
      if (n != 0) std::memcpy(buf, me->Data->data() + me->Pos, n);
      me->Pos += n;
      *size = n;
      return 0;
    };
  }
};

struct CMemOut : ILzmaOutStream {
  CBytes Data;
  CMemOut() {
    Write = [](ILzmaOutStream *self, const void *data, size_t size) {
      auto *me = static_cast<CMemOut *>(self);
      const auto *p = static_cast<const uint8_t *>(data);
      me->Data.insert(me->Data.end(), p, p + size);
      return size;
    };
  }
};

struct CResult {
  int Res;
  CBytes Out;
  uint64_t InUsed;
  bool Threaded;
};

CResult Decode(const CBytes &stream, uint8_t prop, uint32_t threads, const uint64_t *outSize,
               bool exact, uint64_t minPiece = 1, uint64_t budget = uint64_t(1) << 31) {
  CLzma2DecMt *dec = CLzma2DecMt::Create(&PlainAllocator, &PageAllocator);
  CLzma2DecSettings settings;
  settings.InBufSizeSingle = 1 << 16;
  settings.OutStepSingle = 1 << 16;
  settings.InBufSizeMt = 1 << 14;
  settings.MinPieceOut = minPiece;
  if (threads > 1) Lzma2ComputeThreads(&settings, prop, threads, uint64_t(1) << 31);
  settings.MemoryBudget = budget;
  CMemIn in(stream);
  CMemOut out;
  CResult r;
  r.Threaded = true;
  r.Res = dec->Decode(prop, settings, &out, outSize, exact, &in, &r.InUsed, &r.Threaded, nullptr);
  r.Out = std::move(out.Data);
  CLzma2DecMt::Destroy(dec);
  return r;
}

struct CStreamCase {
  const char *Name;
  size_t Size;
  size_t Block;  // 0: one block
};

const CStreamCase kStreams[] = {
    {"empty", 0, 0},
    {"small", 1000, 0},
    {"one_block", 300000, 0},
    {"blocks_64k", 600000, 65536},
    {"blocks_uneven", 700001, 100003},
};

class Lzma2StreamTest : public ::testing::TestWithParam<CStreamCase> {};

TEST_P(Lzma2StreamTest, SingleAndThreadedDecodeTheSame) {
  const CStreamCase &c = GetParam();
  const CBytes data = MakeSampleData(c.Size, 7);
  const CBytes stream = c.Block ? EncodeLzma2Blocks(data, c.Block, 1 << 16) : EncodeLzma2(data, 1 << 16);
  const uint8_t prop = Lzma2PropFor(1 << 16);
  const uint64_t size = data.size();
  for (uint32_t threads : {1u, 2u, 4u}) {
    for (bool exact : {false, true}) {
      for (const uint64_t *outSize : {static_cast<const uint64_t *>(nullptr), &size}) {
        SCOPED_TRACE(testing::Message() << "threads " << threads << " exact " << exact
                                        << " outSize " << (outSize != nullptr));
        const CResult r = Decode(stream, prop, threads, outSize, exact);
        EXPECT_EQ(r.Res, kSdkOk);
        EXPECT_TRUE(r.Out == data);
        // Stopping at the output size leaves it open how far the input was read.
        if (exact || outSize == nullptr) {
          EXPECT_EQ(r.InUsed, stream.size());
        }
        EXPECT_EQ(r.Threaded, threads > 1 && c.Block != 0);
      }
    }
  }
}

// Damaged streams: the threaded decoder must give the single-threaded result
// and never crash or hang. Where liblzma notices damage depends on how its
// input was split, so the outputs need only agree where both have bytes.
TEST_P(Lzma2StreamTest, DamagedStreamsAgree) {
  const CStreamCase &c = GetParam();
  const CBytes data = MakeSampleData(c.Size, 3);
  const CBytes stream = c.Block ? EncodeLzma2Blocks(data, c.Block, 1 << 16) : EncodeLzma2(data, 1 << 16);
  const uint8_t prop = Lzma2PropFor(1 << 16);
  const uint64_t size = data.size();
  std::vector<CBytes> damaged;
  for (size_t cut : {size_t(0), size_t(1), size_t(5), stream.size() / 3, stream.size() / 2,
                     stream.size() - 1})
    if (cut < stream.size()) damaged.emplace_back(stream.begin(), stream.begin() + ptrdiff_t(cut));
  for (size_t at : {size_t(0), size_t(3), stream.size() / 4, stream.size() / 2, stream.size() - 2}) {
    if (at >= stream.size()) continue;
    CBytes bad = stream;
    bad[at] ^= 0x55;
    damaged.push_back(bad);
  }
  CBytes longer = stream;
  longer.insert(longer.end(), {1, 2, 3});
  damaged.push_back(longer);
  for (size_t i = 0; i < damaged.size(); i++) {
    for (bool exact : {false, true}) {
      for (const uint64_t *outSize : {static_cast<const uint64_t *>(nullptr), &size}) {
        SCOPED_TRACE(testing::Message() << "case " << i << " exact " << exact << " outSize "
                                        << (outSize != nullptr));
        const CResult single = Decode(damaged[i], prop, 1, outSize, exact);
        const CResult threaded = Decode(damaged[i], prop, 3, outSize, exact);
        EXPECT_EQ(single.Res, threaded.Res);
        const size_t common = std::min(single.Out.size(), threaded.Out.size());
        EXPECT_TRUE(std::equal(single.Out.begin(), single.Out.begin() + ptrdiff_t(common),
                               threaded.Out.begin()));
        if (single.Res == kSdkOk) {
          EXPECT_TRUE(single.Out == threaded.Out);
          if (exact || outSize == nullptr) {
            EXPECT_EQ(single.InUsed, threaded.InUsed);
          }
        }
      }
    }
  }
}

// A budget with room for two workers but no spare slot, and one below that:
// both decode right, threaded or not.
TEST(Lzma2Threaded, TightBudgets) {
  const CBytes data = MakeSampleData(600000, 9);
  const CBytes stream = EncodeLzma2Blocks(data, 65536, 1 << 16);
  const uint8_t prop = Lzma2PropFor(1 << 16);
  CLzma2DecSettings s;
  Lzma2ComputeThreads(&s, prop, 2, uint64_t(1) << 31);
  const uint64_t fixed = (1 << 14) + (1 << 16) + (1 << 16) + (1 << 16) + 0x10000;
  const uint64_t perSlot = s.InBlockMax + 6 + 0x10000 + s.OutBlockMax;
  const uint64_t perWorker = perSlot + (1 << 16) + 0x10000;
  const uint64_t size = data.size();
  for (uint64_t budget : {fixed + 2 * perWorker + perSlot - 1, fixed + 2 * perWorker - 1}) {
    const CResult r = Decode(stream, prop, 2, &size, true, 1, budget);
    EXPECT_EQ(r.Res, kSdkOk);
    EXPECT_TRUE(r.Out == data);
    EXPECT_EQ(r.InUsed, stream.size());
    EXPECT_EQ(r.Threaded, budget >= fixed + 2 * perWorker);
  }
}

// A writer that takes `Room` bytes and then fails, and a progress report
// that stops the decode at its `StopAt`-th call.
struct CFailingOut : ILzmaOutStream {
  CBytes Data;
  size_t Room;
  explicit CFailingOut(size_t room) : Room(room) {
    Write = [](ILzmaOutStream *self, const void *data, size_t size) {
      auto *me = static_cast<CFailingOut *>(self);
      const size_t n = std::min(size, me->Room - me->Data.size());
      const auto *p = static_cast<const uint8_t *>(data);
      me->Data.insert(me->Data.end(), p, p + n);
      return n;
    };
  }
};

struct CStoppingProgress : ILzmaProgress {
  int Calls = 0;
  int StopAt;
  uint64_t LastOut = 0;
  explicit CStoppingProgress(int stopAt) : StopAt(stopAt) {
    Progress = [](ILzmaProgress *self, uint64_t, uint64_t outSize) {
      auto *me = static_cast<CStoppingProgress *>(self);
      me->LastOut = outSize;
      return ++me->Calls == me->StopAt ? int(kSdkErrorProgress) : int(kSdkOk);
    };
  }
};

// A stream that cannot be split is decoded ahead of its writer when threads
// are allowed: a failing writer or a progress report that says stop must end
// it exactly as on one thread - same result, same bytes written, and no
// progress reported for steps the writer never got.
TEST(Lzma2DecodeAhead, WriterAndProgressFailuresAsOnOneThread) {
  const CBytes data = MakeSampleData(400000, 5);
  const CBytes stream = EncodeLzma2(data, 1 << 16);
  const uint8_t prop = Lzma2PropFor(1 << 16);
  struct CCase {
    size_t Room;
    int StopAt;
  };
  const CCase cases[] = {{0, 0}, {1, 0}, {65536, 0}, {65537, 0}, {200000, 0}, {data.size(), 1},
                         {data.size(), 3}, {data.size(), 7}};
  for (const CCase &c : cases) {
    CResult results[2];
    CBytes written[2];
    int calls[2];
    for (uint32_t i = 0; i < 2; i++) {
      CLzma2DecMt *dec = CLzma2DecMt::Create(&PlainAllocator, &PageAllocator);
      CLzma2DecSettings settings;
      settings.InBufSizeSingle = 1 << 16;
      settings.OutStepSingle = 1 << 16;
      settings.InBufSizeMt = 1 << 14;
      if (i == 1) {
        Lzma2ComputeThreads(&settings, prop, 2, uint64_t(1) << 31);
        settings.OutBlockMax = 1 << 17;  // the one block does not fit a piece
      }
      CMemIn in(stream);
      CFailingOut out(c.Room);
      CStoppingProgress progress(c.StopAt);
      results[i].Threaded = true;
      results[i].Res = dec->Decode(prop, settings, &out, nullptr, false, &in, &results[i].InUsed,
                                   &results[i].Threaded, c.StopAt ? &progress : nullptr);
      written[i] = out.Data;
      calls[i] = progress.Calls;
      CLzma2DecMt::Destroy(dec);
      if (c.StopAt != 0) {
        EXPECT_EQ(progress.LastOut, out.Data.size());
      }
    }
    SCOPED_TRACE(testing::Message() << "room " << c.Room << " stop at " << c.StopAt);
    EXPECT_EQ(results[1].Res, results[0].Res);
    EXPECT_NE(results[0].Res, kSdkOk);
    EXPECT_TRUE(written[1] == written[0]);
    EXPECT_EQ(calls[1], calls[0]);
    EXPECT_FALSE(results[1].Threaded);
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, Lzma2StreamTest, ::testing::ValuesIn(kStreams),
                         [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace NCompressTest
