// The writer's progress reports, which the packer's progress bar draws:
// for every coder graph, and with several encoder threads, the reports
// never go back, are never made two at a time, always name the total of
// the items' data, and end exactly at that total. Large folders must also
// report on the way, or a bar would sit at 0 % until the end.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "packer/pack_job_fixture.h"
#include "tools/archive_writer/archive_writer.h"

namespace {

using N7zOut::CWriteItem;
using N7zOut::CWriteOptions;
using N7zOut::EFilter;
using N7zOut::EMethod;

// Reports as the writer made them, and whether two ever overlapped.
struct CRecorder {
  std::vector<std::pair<UInt64, UInt64>> calls;
  std::atomic<int> inside{0};
  bool overlapped = false;

  N7zOut::WriteProgressFunction Function() {
    return [this](UInt64 consumed, UInt64 total) {
      if (inside.fetch_add(1) != 0)
        overlapped = true;
      calls.emplace_back(consumed, total);
      inside.fetch_sub(1);
    };
  }

  void Check(UInt64 total, bool expectIntermediate) const {
    EXPECT_FALSE(overlapped);
    ASSERT_FALSE(calls.empty());
    UInt64 last = 0;
    bool intermediate = false;
    for (const auto &call : calls) {
      EXPECT_EQ(call.second, total);
      EXPECT_GE(call.first, last) << "progress went back";
      EXPECT_LE(call.first, total);
      last = call.first;
      intermediate = intermediate || (call.first > 0 && call.first < total);
    }
    EXPECT_EQ(calls.back().first, total);
    if (expectIntermediate) {
      EXPECT_TRUE(intermediate) << "no report between 0 and the total";
    }
  }
};

// Compressible but not trivial, so that the encoders do real work.
std::vector<Byte> TextLike(size_t size, UInt32 seed) {
  std::vector<Byte> data(size);
  for (Byte &b : data) {
    seed = seed * 1103515245u + 12345u;
    b = Byte('a' + (seed >> 16) % 11);
  }
  return data;
}

CWriteItem FileItem(const char *name, std::vector<Byte> data) {
  CWriteItem item;
  item.name = N7zOut::NameFromUtf8(name);
  item.data = std::move(data);
  return item;
}

struct CProgressCase {
  const char *name;
  CWriteOptions options;
  std::vector<size_t> fileSizes;
  bool expectIntermediate;
};

CWriteOptions Options(EMethod method, EFilter filter, UInt64 blockSize, UInt32 threads, bool solid) {
  CWriteOptions o;
  o.method = method;
  o.filter = filter;
  o.level = 1;
  o.lzma2BlockSize = blockSize;
  o.threads = threads;
  o.solid = solid;
  o.packHeader = true;
  return o;
}

const CProgressCase kCases[] = {
    {"Lzma2BlocksOnFourThreads", Options(EMethod::kLzma2, EFilter::kNone, 256 << 10, 4, true), {3 << 20, 700000}, true},
    {"Lzma2BlocksX86", Options(EMethod::kLzma2, EFilter::kX86, 512 << 10, 3, true), {2 << 20}, true},
    {"Lzma2OneBlock", Options(EMethod::kLzma2, EFilter::kNone, 0, 1, true), {3 << 20}, true},
    {"LzmaNonSolid", Options(EMethod::kLzma, EFilter::kNone, 0, 1, false), {1500000, 10, 0, 2 << 20}, true},
    {"Bcj2", Options(EMethod::kBcj2, EFilter::kNone, 0, 2, true), {3 << 20}, true},
    {"Copy", Options(EMethod::kCopy, EFilter::kNone, 0, 1, false), {1000, 2000}, false},
    {"OnlyEmptyFiles", Options(EMethod::kLzma2, EFilter::kNone, 0, 1, true), {0, 0}, false},
    {"NoItems", Options(EMethod::kLzma2, EFilter::kNone, 0, 1, true), {}, false},
};

class WriteProgress : public ::testing::TestWithParam<CProgressCase> {};

TEST_P(WriteProgress, NeverGoesBackAndEndsAtTheTotal) {
  const CProgressCase &c = GetParam();
  std::vector<CWriteItem> items;
  UInt64 total = 0;
  for (size_t i = 0; i < c.fileSizes.size(); i++) {
    const std::string name = "f" + std::to_string(i);
    items.push_back(FileItem(name.c_str(), TextLike(c.fileSizes[i], UInt32(i + 1))));
    total += c.fileSizes[i];
  }
  CWriteItem dir;
  dir.name = N7zOut::NameFromUtf8("dir");
  dir.isDir = true;
  items.push_back(dir);

  CRecorder recorder;
  std::vector<Byte> archive;
  ASSERT_EQ(N7zOut::WriteArchive(items, std::vector<CWriteOptions>{c.options}, archive, recorder.Function()), S_OK);
  recorder.Check(total, c.expectIntermediate);
}

INSTANTIATE_TEST_SUITE_P(Methods, WriteProgress, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CProgressCase> &info) { return info.param.name; });

// The pack job hands the writer's reports on: they end at the payload size.
class PackJobProgress : public packtest::CPackJobTest {};

TEST_F(PackJobProgress, EndsAtThePayloadSize) {
  packtest::WriteBytes(Root / "payload" / "big.txt", TextLike(3 << 20, 7));
  packtest::WriteText(Root / "payload" / "small.txt", "small");
  Options.BlockSize = 1 << 20;
  Options.Threads = 3;
  Options.Level = 1;
  CRecorder recorder;
  std::string error;
  ASSERT_TRUE(RunPackJob(Options, Report, [](const std::string &) {}, &error, recorder.Function())) << error;
  recorder.Check(Report.PayloadBytes, true);
}

}  // namespace
