// Archives written at test time by two independent 7z writers (bsdtar and
// py7zr), opened and extracted by the handler: every item must come back
// with exactly its name and bytes, and every result must be OK. Native
// only: the writers run on the build machine.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "archive/support/extract_recorder.h"
#include "archive/support/writer_command.h"

namespace {

struct CExpected {
  CBytes Data;
  bool IsDir = false;
};

// A tree with a text file, x86-like code (so the branch filters convert
// something), a compressible file over one LZMA2 chunk, an empty file and
// an empty folder.
std::map<std::string, CExpected> MakeTree(const std::string &root) {
  // hello.txt is 6 bytes; code.bin is 90000 bytes with 0xE8 at every fifth position; text.txt is
  // 200000 bytes of a 27-character phrase whose byte values shift every 4096 bytes.
  std::map<std::string, CExpected> tree;
  tree["hello.txt"].Data = CBytes{'h', 'e', 'l', 'l', 'o', '\n'};
  CBytes code;
  for (int i = 0; i < 90000; i++)
    code.push_back(i % 5 == 0 ? 0xE8 : (Byte)((i * 7) ^ (i >> 5)));
  tree["sub/code.bin"].Data = code;
  CBytes text;
  for (int i = 0; i < 200000; i++)
    text.push_back((Byte)("lorem ipsum dolor sit amet "[i % 27] + (i / 4096) % 3));
  tree["sub/text.txt"].Data = text;
  tree["empty.txt"].Data = {};
  tree["emptydir"].IsDir = true;
  tree["sub"].IsDir = true;
  // std::map walks keys in sorted order, and "sub" sorts before "sub/code.bin", so each directory
  // exists before any file is written into it.
  mkdir(root.c_str(), 0755);
  for (const auto &[name, e] : tree) {
    const std::string path = root + "/" + name;
    if (e.IsDir)
      mkdir(path.c_str(), 0755);
    else
      std::ofstream(path, std::ios::binary).write((const char *)e.Data.data(), (std::streamsize)e.Data.size());
  }
  return tree;
}


// Must name exactly the tree's six entries, because the count check below compares the item count
// with the tree's size.
const std::string kFiles = "hello.txt sub sub/code.bin sub/text.txt empty.txt emptydir";
// %d and %a are placeholders that FillWriterCommand fills from the archive path and the source
// directory.
std::string Bsdtar(const char *compression) {
  return std::string("cd %d && bsdtar -n --format 7zip --options 7zip:compression=") + compression +
         " -cf %a " + kFiles;
}
std::string Py7zr(const std::string &filters) {
  return "cd %d && /usr/bin/python3 -c \"import py7zr; "
         "f=py7zr.SevenZipFile('%a','w',filters=" + filters + "); "
         "[f.write(n) for n in ['hello.txt','sub','sub/code.bin','sub/text.txt','empty.txt','emptydir']]; "
         "f.close()\"";
}
// Puts the filter before the compressor, so Chain("X86", "LZMA2") gives
// [{'id':py7zr.FILTER_X86},{'id':py7zr.FILTER_LZMA2}].
std::string Chain(const char *filter, const char *compressor) {
  return Py7zr(std::string("[{'id':py7zr.FILTER_") + filter + "},{'id':py7zr.FILTER_" + compressor + "}]");
}

const CWriterCase kWriters[] = {
    {"BsdtarCopy", Bsdtar("store")},
    {"BsdtarLzma1", Bsdtar("lzma1")},
    {"BsdtarLzma2", Bsdtar("lzma2")},
    {"Py7zrLzma2", Py7zr("[{'id':py7zr.FILTER_LZMA2}]")},
    {"Py7zrLzma", Py7zr("[{'id':py7zr.FILTER_LZMA}]")},
    {"Py7zrCopy", Py7zr("[{'id':py7zr.FILTER_COPY}]")},
    {"Py7zrX86Lzma2", Chain("X86", "LZMA2")},
    {"Py7zrX86Lzma", Chain("X86", "LZMA")},
    {"Py7zrArmLzma2", Chain("ARM", "LZMA2")},
    {"Py7zrArmThumbLzma2", Chain("ARMTHUMB", "LZMA2")},
    {"Py7zrSparcLzma2", Chain("SPARC", "LZMA2")},
    {"Py7zrIa64Lzma2", Chain("IA64", "LZMA2")},
    {"Py7zrDeltaLzma2", Chain("DELTA", "LZMA2")},
    {"Py7zrDeltaLzma", Chain("DELTA", "LZMA")},
    // py7zr offers no PowerPC filter for writing.
};

class IndependentArchive : public ::testing::TestWithParam<CWriterCase> {};

TEST_P(IndependentArchive, HandlerExtractsEveryItemExactly) {
  // mkdtemp fills in the XXXXXX in place, so the array has to be writable.
  char dirTemplate[] = "/tmp/qf7zhXXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string work = dirTemplate;
  const std::string source = work + "/src";
  const std::string archivePath = work + "/out.7z";
  const auto tree = MakeTree(source);
  // The writer's own output is thrown away; only its exit status is checked.
  const std::string command = FillWriterCommand(GetParam().Command, archivePath, source) + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(archivePath, std::ios::binary);
  // The archive is read into memory before the work directory is deleted, and the status is
  // checked only after that, so a failing writer still leaves nothing behind.
  const CBytes archive{std::istreambuf_iterator<char>(in), {}};
  std::system(("rm -rf " + work).c_str());
  ASSERT_EQ(status, 0) << command;

  // Each archive is opened and extracted twice, once with one thread and once with two.
  for (UInt32 threads : {1u, 2u}) {
    HRESULT openResult;
    CRef<NArchive::N7z::C7zHandler> handler = OpenHandler(archive, &openResult, threads);
    ASSERT_EQ(openResult, S_OK);
    PROPVARIANT v;
    handler->GetArchiveProp(kArcPropErrorFlags, &v);
    EXPECT_EQ(v.vt, VT_UI4);
    EXPECT_EQ(v.ulVal, 0u);
    UInt32 count = 0;
    handler->GetItemCount(&count);
    ASSERT_EQ(count, tree.size());

    CRef<CExtractRecorder> rec(new CExtractRecorder());
    ASSERT_EQ(handler->Extract(nullptr, 0xFFFFFFFF, 0, rec), S_OK);
    ASSERT_EQ(rec->Events.size(), count);
    for (UInt32 i = 0; i < count; i++) {
      std::string name;
      // Turns backslashes back into slashes and narrows each UTF-16 unit to a char, which works
      // because every name in the tree is ASCII.
      for (char16_t c : ItemPath(handler, i))
        name += c == u'\\' ? '/' : (char)c;
      SCOPED_TRACE(name);
      const auto it = tree.find(name);
      ASSERT_NE(it, tree.end());
      EXPECT_EQ(rec->Events[i].Result, kItemResultOk);
      handler->GetProperty(i, kItemPropIsDir, &v);
      // Only files are compared byte for byte; directories have no data.
      EXPECT_EQ(v.boolVal != 0, it->second.IsDir);
      if (!it->second.IsDir) {
        EXPECT_TRUE(rec->Data[i] == it->second.Data);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, IndependentArchive, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<CWriterCase> &info) { return info.param.Name; });

}  // namespace
