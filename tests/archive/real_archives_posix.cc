// Archives written at test time by two independent 7z writers (bsdtar and
// py7zr): the header reader must find every item with its name, size, CRC,
// attributes, write time and empty-file/directory state. Native only: the
// writers run on the build machine.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "archive/support/read_archive.h"
#include "archive/support/writer_command.h"

namespace {

using NArchive::N7z::C7zDatabase;

constexpr time_t kMTime = 1600000000;  // 2020-09-13, whole seconds
// FILETIME counts 100-nanosecond ticks since 1601; this constant is the Unix epoch in those ticks.
constexpr UInt64 kUnixEpochAsFileTime = 116444736000000000ull;

struct CExpected {
  CBytes Data;
  bool IsDir = false;
};

// A small tree: a text file, a compressible binary in a sub-folder, an
// empty file and an empty folder.
std::map<std::string, CExpected> MakeTree(const std::string &root) {
  // std::map orders the keys, so "sub" comes before "sub/data.bin" and its directory exists before
  // the file is written.
  std::map<std::string, CExpected> tree;
  tree["hello.txt"].Data = CBytes{'h', 'e', 'l', 'l', 'o', '\n'};
  CBytes bin;
  for (int i = 0; i < 70000; i++)
    bin.push_back((Byte)((i * 7) ^ (i >> 5)));
  tree["sub/data.bin"].Data = bin;
  tree["empty.txt"].Data = {};
  tree["emptydir"].IsDir = true;
  tree["sub"].IsDir = true;

  mkdir(root.c_str(), 0755);
  for (const auto &[name, e] : tree) {
    const std::string path = root + "/" + name;
    if (e.IsDir) {
      mkdir(path.c_str(), 0755);
    } else {
      std::ofstream(path, std::ios::binary).write((const char *)e.Data.data(), (std::streamsize)e.Data.size());
    }
  }
  // Times are set only after everything is created, because writing sub/data.bin would otherwise
  // change sub's time.
  const utimbuf times = {kMTime, kMTime};
  for (const auto &[name, e] : tree)
    utime((root + "/" + name).c_str(), &times);
  return tree;
}

CBytes ReadFileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return CBytes(std::istreambuf_iterator<char>(in), {});
}

// Takes the first byte of each 2-byte unit and skips the terminator unit. A missing name gives "",
// which matches no tree key.
std::string NameOf(const C7zDatabase &db, UInt32 i) {
  const Byte *data = nullptr;
  UInt64 units = 0;
  if (!db.GetName(i, data, units))
    return "";
  std::string s;
  for (UInt64 u = 0; u + 1 < units; u++)
    s += (char)data[u * 2];
  return s;
}


// The command runs from inside the source tree, so stored names are relative and match the tree
// keys.
const std::string kBsdtar = "cd %d && bsdtar -n --format 7zip --options 7zip:compression=";
const std::string kBsdtarFiles = " -cf %a hello.txt sub sub/data.bin empty.txt emptydir";
const std::string kPy7zr =
    "cd %d && /usr/bin/python3 -c \"import py7zr,sys; "
    "f=py7zr.SevenZipFile('%a','w',filters=FILTERS); "
    "[f.write(n) for n in ['hello.txt','sub','sub/data.bin','empty.txt','emptydir']]; f.close()\"";

std::string Py7zr(const std::string &filters) {
  std::string c = kPy7zr;
  // 7 is the length of "FILTERS", the placeholder replaced by the filter list.
  c.replace(c.find("FILTERS"), 7, filters);
  return c;
}

const CWriterCase kWriters[] = {
    {"BsdtarCopy", kBsdtar + "store" + kBsdtarFiles},
    {"BsdtarLzma1", kBsdtar + "lzma1" + kBsdtarFiles},
    {"BsdtarLzma2", kBsdtar + "lzma2" + kBsdtarFiles},
    {"Py7zrLzma2", Py7zr("[{'id':py7zr.FILTER_LZMA2}]")},
    {"Py7zrLzma", Py7zr("[{'id':py7zr.FILTER_LZMA}]")},
    {"Py7zrX86Lzma2", Py7zr("[{'id':py7zr.FILTER_X86},{'id':py7zr.FILTER_LZMA2}]")},
    {"Py7zrCopy", Py7zr("[{'id':py7zr.FILTER_COPY}]")},
};

class RealArchive : public ::testing::TestWithParam<CWriterCase> {};

TEST_P(RealArchive, DatabaseHoldsEveryItem) {
  char dirTemplate[] = "/tmp/qf7zXXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string work = dirTemplate;
  const std::string source = work + "/src";
  const std::string archive = work + "/out.7z";
  const auto tree = MakeTree(source);
  // Writer output is discarded; a nonzero exit status fails the test and shows the command.
  const std::string command = FillWriterCommand(GetParam().Command, archive, source) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  C7zDatabase db;
  const COutcome o = ReadArchive(ReadFileBytes(archive), db);
  // The work directory is removed before any ASSERT can end the test early.
  std::system(("rm -rf " + work).c_str());
  ASSERT_EQ(o.Read, S_OK);
  EXPECT_FALSE(o.HeaderError || o.Warning || o.Unsupported || o.UnexpectedEnd);
  ASSERT_EQ(db.NumItems(), tree.size());

  UInt32 itemsWithData = 0;
  for (UInt32 i = 0; i < db.NumItems(); i++) {
    const std::string name = NameOf(db, i);
    SCOPED_TRACE(name);
    const auto it = tree.find(name);
    ASSERT_NE(it, tree.end());
    const CExpected &e = it->second;
    const auto &item = db.Items[i];
    EXPECT_EQ(item.IsDir, e.IsDir);
    EXPECT_EQ(item.Size, e.Data.size());
    // An empty file may be stored as an item without data (bsdtar) or as
    // a zero-length item of a folder (py7zr).
    if (e.IsDir || !e.Data.empty()) {
      EXPECT_EQ(item.HasStream, !e.IsDir);
    }
    if (item.HasStream) {
      itemsWithData++;
      EXPECT_TRUE(item.CrcDefined);
      EXPECT_EQ(item.Crc, lzma_crc32(e.Data.data(), e.Data.size(), 0));
      EXPECT_NE(db.ItemFolder[i], NArchive::N7z::kNoFolder);
    }
    UInt32 attrib = 0;
    ASSERT_TRUE(db.Attrib.Get(i, attrib));
    EXPECT_EQ((attrib & 0x10) != 0, e.IsDir);
    UInt64 mtime = 0;
    ASSERT_TRUE(db.MTime.Get(i, mtime));
    // Expected ticks: 116444736000000000 + 1600000000 × 10^7.
    EXPECT_EQ(mtime, kUnixEpochAsFileTime + (UInt64)kMTime * 10000000);
    EXPECT_FALSE(db.IsItemAnti(i));
  }
  // The items declared across all folders must equal the items counted with a stream, whichever
  // way the writer stored the empty file.
  UInt32 declared = 0;
  for (UInt32 f = 0; f < db.NumFolders; f++) {
    declared += db.ItemsPerFolder[f];
    EXPECT_GT(db.GetFolderPackSize(f), 0u);
  }
  EXPECT_EQ(declared, itemsWithData);
  EXPECT_GE(db.NumFolders, 1u);
}

INSTANTIATE_TEST_SUITE_P(Writers, RealArchive, ::testing::ValuesIn(kWriters),
                         [](const auto &info) { return std::string(info.param.Name); });

}  // namespace
