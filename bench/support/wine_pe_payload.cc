/*
 * Builds the benchmarks' payload from Wine's x86-64 PE files and keeps raw liblzma encodings of it
 * on disk. LoadWinePePayload lists the regular files, takes the largest first and appends each
 * through AppendFileBytes until minBytes is reached; it ends the process when the folder holds too
 * little. CachedRawEncode reads an earlier encoding when one exists. Otherwise it encodes in one
 * buffer call and writes the result for the next run.
 */
#include "bench/support/wine_pe_payload.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {
constexpr const char *kWinePeDir = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";
}  // namespace

bool AppendFileBytes(const std::string &path, BenchBytes *out) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr)
    return false;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  const size_t at = out->size();
  // On a short read the grown vector keeps its zero-filled tail; only the return value reports the
  // failure.
  out->resize(at + static_cast<size_t>(size));
  const bool ok = std::fread(out->data() + at, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
  std::fclose(f);
  return ok;
}

BenchBytes LoadWinePePayload(size_t minBytes) {
  std::vector<std::pair<off_t, std::string>> files;
  if (DIR *dir = opendir(kWinePeDir)) {
    while (const dirent *e = readdir(dir)) {
      const std::string path = std::string(kWinePeDir) + "/" + e->d_name;
      struct stat st;
      if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        files.emplace_back(st.st_size, path);
    }
    closedir(dir);
  }
  std::sort(files.rbegin(), files.rend());
  BenchBytes data;
  for (const auto &f : files) {
    if (data.size() >= minBytes)
      break;
    // Read failures are ignored here; only the size check after the loop decides.
    AppendFileBytes(f.second, &data);
  }
  if (data.size() < minBytes) {
    std::fprintf(stderr, "need %zu bytes of Wine PE files in %s\n", minBytes, kWinePeDir);
    std::exit(1);
  }
  return data;
}

BenchBytes CachedRawEncode(const BenchBytes &data, const lzma_filter *chain, const std::string &suffix) {
  const char *dir = std::getenv("QF_BENCH_CACHE");
  // The cache name includes the payload size, so a payload of another size gets its own file.
  const std::string path = std::string(dir ? dir : ".") + "/wine-pe-" + std::to_string(data.size()) + suffix;
  BenchBytes packed;
  // An empty cache file counts as missing and is encoded again.
  if (AppendFileBytes(path, &packed) && !packed.empty())
    return packed;
  packed.assign(data.size() + data.size() / 16 + 4096, 0);
  size_t used = 0;
  if (lzma_raw_buffer_encode(chain, nullptr, data.data(), data.size(), packed.data(), &used, packed.size()) !=
      LZMA_OK) {
    std::fprintf(stderr, "encoding %s failed\n", path.c_str());
    std::exit(1);
  }
  packed.resize(used);
  // A failure to write the cache is silent, and the encoded result is still returned.
  if (FILE *f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(packed.data(), 1, packed.size(), f);
    std::fclose(f);
  }
  return packed;
}
