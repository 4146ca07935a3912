// Shared set-up for the tests that run whole pack jobs: a temporary work
// folder, a fake stub (any PE image with a digest table section will do, the
// packer never runs it) and small payload files.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "extract/digest_table.h"
#include "tools/packer_main/pack_job.h"

namespace packtest {

namespace fs = std::filesystem;

// A PE image with a code section of `codeSize` bytes and, when asked, a
// digest table section carrying the table's magic.
inline std::vector<Byte> MakeStubImage(bool withTableSection, UInt32 codeSize = 0x200) {
  std::vector<Byte> image(0x400, 0);
  image[0] = 'M';
  image[1] = 'Z';
  image[0x3C] = 0x80;
  std::memcpy(&image[0x80], "PE\0\0", 4);
  const std::vector<std::pair<std::string, UInt32>> sections =
      withTableSection ? std::vector<std::pair<std::string, UInt32>>{{".text", codeSize}, {QF_DIGEST_SECTION, 0x2C00}}
                       : std::vector<std::pair<std::string, UInt32>>{{".text", codeSize}};
  image[0x80 + 6] = (Byte)sections.size();
  UInt32 raw = (UInt32)image.size();
  for (size_t i = 0; i < sections.size(); i++) {
    const size_t s = 0x80 + 24 + i * 40;
    std::memcpy(&image[s], sections[i].first.c_str(), sections[i].first.size());
    std::memcpy(&image[s + 16], &sections[i].second, 4);
    std::memcpy(&image[s + 20], &raw, 4);
    image.resize(raw + sections[i].second, 0xCC);
    if (sections[i].first == QF_DIGEST_SECTION)
      std::memcpy(&image[raw], kDigestTableMagic, sizeof(kDigestTableMagic));
    raw += sections[i].second;
  }
  return image;
}

inline void WriteBytes(const fs::path &path, const std::vector<Byte> &data) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(data.data()), (std::streamsize)data.size());
  ASSERT_TRUE(out.good()) << path;
}

inline void WriteText(const fs::path &path, const std::string &text) {
  WriteBytes(path, std::vector<Byte>(text.begin(), text.end()));
}

inline std::vector<Byte> ReadBytes(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<Byte>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every test gets its own folder (tests of several builds may run at once)
// with "payload/", "stub.exe" and room for the output.
class CPackJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    Root = fs::temp_directory_path() / ("qf_packjob_" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(Root / "payload");
    WriteBytes(Root / "stub.exe", MakeStubImage(true));
    Options.Inputs = {(Root / "payload").u8string()};
    Options.Output = (Root / "Setup.exe").u8string();
    Options.StubPath = (Root / "stub.exe").u8string();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(Root, ignored);
  }

  bool Pack(std::string *error) {
    Report = CPackReport();
    return RunPackJob(Options, Report, [](const std::string &) {}, error);
  }

  fs::path Root;
  CPackOptions Options;
  CPackReport Report;
};

}  // namespace packtest
