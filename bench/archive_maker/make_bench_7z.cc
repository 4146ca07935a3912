// Writes the archive the archive-tool benchmark extracts: the given files
// with our writer as solid multi-block LZMA2, executables (MZ) through the
// x86 converter first, everything else plain after them, so the
// multi-threaded decoder can split each folder at the block borders.
// Usage: make_bench_7z OUT.7z LEVEL BLOCK_MIB THREADS FILE...
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/archive_writer/archive_writer.h"

int main(int argc, char **argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: make_bench_7z OUT.7z LEVEL BLOCK_MIB THREADS FILE...\n");
    return 2;
  }
  std::vector<N7zOut::CWriteOptions> sets(2);
  for (N7zOut::CWriteOptions &set : sets) {
    set.method = N7zOut::EMethod::kLzma2;
    set.level = static_cast<UInt32>(std::atoi(argv[2]));
    set.lzma2BlockSize = static_cast<UInt64>(std::atoi(argv[3])) << 20;
    set.threads = static_cast<UInt32>(std::atoi(argv[4]));
    set.packHeader = true;
  }
  sets[0].filter = N7zOut::EFilter::kX86;
  std::vector<N7zOut::CWriteItem> items;
  for (UInt32 pass = 0; pass < 2; pass++) {
    for (int i = 5; i < argc; i++) {
      std::ifstream in(argv[i], std::ios::binary);
      std::vector<Byte> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "cannot read %s\n", argv[i]);
        return 1;
      }
      const bool executable = data.size() >= 2 && data[0] == 'M' && data[1] == 'Z';
      if ((pass == 0) != executable)
        continue;
      std::string path = argv[i];
      N7zOut::CWriteItem item;
      item.name = N7zOut::NameFromUtf8(path.substr(path.find_last_of('/') + 1).c_str());
      item.data = std::move(data);
      item.methodSet = pass;
      items.push_back(std::move(item));
    }
  }
  std::vector<Byte> archive;
  const HRESULT result = N7zOut::WriteArchive(items, sets, archive);
  if (result != S_OK) {
    std::fprintf(stderr, "writing failed: 0x%08X\n", static_cast<unsigned>(result));
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char *>(archive.data()), static_cast<std::streamsize>(archive.size()));
  return out.good() ? 0 : 1;
}
