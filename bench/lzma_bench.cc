// Decode timing tool for the LZMA and LZMA2 coders against liblzma's raw
// decoders on the same streams. One mode per process, so an outside timer
// (or /usr/bin/time -v) sees each mode's whole time and peak memory:
//   lzma_bench prepare DIR        payload of real x86-64 code + encoded streams
//   lzma_bench blocks DIR N       LZMA2 stream of the payload in N blocks, each
//                                 starting with a dictionary reset
//   lzma_bench raw1|coder1 DIR    LZMA: liblzma directly | CLzmaDecoder
//   lzma_bench raw2|coder2 DIR [FILE] [THREADS] [BUDGET_MIB]
//                                 LZMA2: liblzma directly | CLzma2Decoder
//                                 (memory budget as the coder's limit)
// Each decode prints its output size, CRC-32 and speed; the CRC proves that
// all modes produce the same bytes.
#include <lzma.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "compress/crc32.h"
#include "compress/lzma2_decoder.h"
#include "compress/lzma_decoder.h"

namespace {

using CBytes = std::vector<uint8_t>;
// Wine's x86-64 PE folder supplies real machine code; Prepare takes its largest regular files
// until the payload reaches kPayloadMin (100 MiB).
const char *const kPeDir = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";
constexpr uint64_t kPayloadMin = 100ull << 20;
// Dictionary size shared by every encode here and by both decoders' properties; the encoding and
// decoding sides must agree on it.
constexpr uint32_t kDict = 8 << 20;
// Block size for lzma2_blocks.raw: a payload of exactly 100 MiB splits into 9 blocks, eight of 12
// MiB and a last one of 4 MiB.
constexpr size_t kBlock = 12 << 20;

// Returns an empty vector when the file cannot be opened or is read short, so callers treat empty
// as failure.
CBytes ReadFile(const std::string &path) {
  CBytes out;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  std::fseek(f, 0, SEEK_END);
  out.resize(size_t(std::ftell(f)));
  std::fseek(f, 0, SEEK_SET);
  if (std::fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
  std::fclose(f);
  return out;
}

void WriteFile(const std::string &path, const CBytes &data) {
  FILE *f = std::fopen(path.c_str(), "wb");
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

// Encodes in a single lzma_code call into a buffer of the input size plus an eighth plus 64 KiB,
// so 100 MiB in gives about 112.5 MiB of room. If the stream does not end within that room, the
// result is empty rather than partial. endMark sets liblzma's flag that allows the end-of-payload
// marker.
CBytes RawEncode(const CBytes &data, lzma_vli filter, bool endMark) {
  lzma_options_lzma opt;
  lzma_lzma_preset(&opt, 6);
  opt.dict_size = kDict;
  opt.ext_flags = endMark ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
  const lzma_filter filters[2] = {{filter, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&s, filters) != LZMA_OK) return {};
  CBytes out(data.size() + data.size() / 8 + 65536);
  s.next_in = data.data();
  s.avail_in = data.size();
  s.next_out = out.data();
  s.avail_out = out.size();
  const bool done = lzma_code(&s, LZMA_FINISH) == LZMA_STREAM_END;
  out.resize(done ? out.size() - s.avail_out : 0);
  lzma_end(&s);
  return out;
}

CBytes EncodeBlocks(const CBytes &payload, size_t block);

int Prepare(const std::string &dir) {
  std::vector<std::pair<off_t, std::string>> files;
  if (DIR *d = opendir(kPeDir)) {
    while (dirent *e = readdir(d)) {
      const std::string path = std::string(kPeDir) + "/" + e->d_name;
      struct stat st;
      if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.emplace_back(st.st_size, path);
    }
    closedir(d);
  }
  // The reverse sort of (size, path) pairs puts the largest files first, and equal sizes fall back
  // to descending path order.
  std::sort(files.rbegin(), files.rend());
  CBytes payload;
  size_t used = 0;
  for (const auto &f : files) {
    if (payload.size() >= kPayloadMin) break;
    const CBytes b = ReadFile(f.second);
    payload.insert(payload.end(), b.begin(), b.end());
    used++;
  }
  std::printf("payload: %zu bytes from the %zu largest PE files of %s\n", payload.size(), used, kPeDir);
  WriteFile(dir + "/payload.bin", payload);
  CBytes lzma1, lzma2, blocks;
  // LZMA1 runs on one thread, plain LZMA2 and then the block stream on the other. All three only
  // read payload, each writes its own vector, and the files are written only after both joins.
  std::thread t1([&] { lzma1 = RawEncode(payload, LZMA_FILTER_LZMA1EXT, false); });
  std::thread t2([&] {
    lzma2 = RawEncode(payload, LZMA_FILTER_LZMA2, true);
    blocks = EncodeBlocks(payload, kBlock);
  });
  t1.join();
  t2.join();
  WriteFile(dir + "/lzma1.raw", lzma1);
  WriteFile(dir + "/lzma2.raw", lzma2);
  WriteFile(dir + "/lzma2_blocks.raw", blocks);
  // The block count is rounded up, the same way EncodeBlocks' loop steps through the payload.
  std::printf("lzma1 %zu, lzma2 %zu, lzma2_blocks %zu (%zu blocks of %zu bytes), dict %u\n",
              lzma1.size(), lzma2.size(), blocks.size(), (payload.size() + kBlock - 1) / kBlock,
              kBlock, kDict);
  return 0;
}

CBytes EncodeBlocks(const CBytes &payload, size_t block) {
  // Separately encoded streams joined without their end bytes, one end byte
  // at the end: every block starts with a dictionary reset.
  CBytes blocks;
  for (size_t at = 0; at < payload.size(); at += block) {
    const size_t n = std::min(block, payload.size() - at);
    const CBytes part(payload.begin() + ptrdiff_t(at), payload.begin() + ptrdiff_t(at + n));
    const CBytes packed = RawEncode(part, LZMA_FILTER_LZMA2, true);
    blocks.insert(blocks.end(), packed.begin(), packed.end() - 1);
  }
  blocks.push_back(0);
  return blocks;
}

int MakeBlocks(const std::string &dir, size_t count) {
  const CBytes payload = ReadFile(dir + "/payload.bin");
  if (payload.empty() || count == 0) return 2;
  // The block size is rounded up: 10 bytes in 3 blocks gives 4, so the blocks are 4, 4 and 2
  // bytes. A count of 0 is refused above, before this division.
  const size_t block = (payload.size() + count - 1) / count;
  const CBytes blocks = EncodeBlocks(payload, block);
  const std::string name = "lzma2_blocks" + std::to_string(count) + ".raw";
  WriteFile(dir + "/" + name, blocks);
  std::printf("%s: %zu bytes, %zu blocks of %zu bytes\n", name.c_str(), blocks.size(), count, block);
  return 0;
}

// Reader over memory and a writer that only checksums, as the coders see them.
struct CMemReader : IByteReader {
  // Refers to the caller's vector, which must outlive the reader.
  const CBytes &Data;
  size_t Pos = 0;
  explicit CMemReader(const CBytes &d) : Data(d) {}
  HRESULT QueryInterface(REFIID, void **out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The reference counts are constants because the readers and writers live on the stack and are
  // never deleted through Release.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  // Copies up to size bytes. Once Pos reaches the end it returns S_OK with 0 processed, which is
  // how the coder sees the end of input.
  HRESULT Read(void *data, uint32_t size, uint32_t *processed) override {
    const size_t n = std::min(size_t(size), Data.size() - Pos);
    std::memcpy(data, Data.data() + Pos, n);
    Pos += n;
    *processed = uint32_t(n);
    return S_OK;
  }
};
struct CCrcWriter : IByteWriter {
  uint32_t Crc = 0;
  uint64_t Size = 0;
  HRESULT QueryInterface(REFIID, void **out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  // Stores nothing; it keeps only the running CRC-32 and byte count that main prints and compares
  // with the payload size.
  HRESULT Write(const void *data, uint32_t size, uint32_t *processed) override {
    Crc = NCompress::Crc32Update(Crc, data, size);
    Size += size;
    *processed = size;
    return S_OK;
  }
};

int RawDecode(const CBytes &in, bool lzma2, uint64_t outSize, CCrcWriter *out) {
  lzma_options_lzma opt;
  lzma_lzma_preset(&opt, 6);
  opt.dict_size = kDict;
  opt.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  // The LZMA1 stream from Prepare carries no end marker, so the decoder is given the known output
  // size; the marker is still allowed.
  lzma_set_ext_size(opt, outSize);
  const lzma_filter filters[2] = {{lzma2 ? LZMA_FILTER_LZMA2 : LZMA_FILTER_LZMA1EXT, &opt},
                                  {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&s, filters) != LZMA_OK) return 1;
  // A 1 MiB output window is reused each round. Each filled part goes to the CRC writer before the
  // next call overwrites it.
  CBytes buf(1 << 20);
  s.next_in = in.data();
  s.avail_in = in.size();
  lzma_ret ret;
  // Loops while liblzma returns LZMA_OK, meaning the window filled and more may follow. Only
  // LZMA_STREAM_END counts as success; any other code ends with 1.
  do {
    s.next_out = buf.data();
    s.avail_out = buf.size();
    ret = lzma_code(&s, LZMA_RUN);
    uint32_t w;
    out->Write(buf.data(), uint32_t(buf.size() - s.avail_out), &w);
  } while (ret == LZMA_OK);
  lzma_end(&s);
  return ret == LZMA_STREAM_END ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: lzma_bench prepare|raw1|coder1|raw2|coder2 DIR [FILE] [THREADS]\n");
    return 2;
  }
  const std::string mode = argv[1], dir = argv[2];
  if (mode == "prepare") return Prepare(dir);
  // With no count given, the payload is split into 16 blocks.
  if (mode == "blocks") return MakeBlocks(dir, argc > 3 ? size_t(std::atoi(argv[3])) : 16);
  const bool lzma2 = mode == "raw2" || mode == "coder2";
  const std::string file = argc > 3 ? argv[3] : (lzma2 ? "lzma2.raw" : "lzma1.raw");
  const uint32_t threads = argc > 4 ? uint32_t(std::atoi(argv[4])) : 1;
  // The budget is given in MiB and shifted to bytes, so 64 becomes 67108864. A value of 0 leaves
  // the coder's own limit untouched.
  const uint64_t budget = argc > 5 ? uint64_t(std::atoll(argv[5])) << 20 : 0;
  const CBytes in = ReadFile(dir + "/" + file);
  struct stat st;
  // payload.bin must exist even for the decode modes: its size is the expected output size given
  // to every decoder and checked at exit.
  if (in.empty() || stat((dir + "/payload.bin").c_str(), &st) != 0) return 2;
  const uint64_t outSize = uint64_t(st.st_size);
  CCrcWriter out;
  // Timing starts after the input file has been read into memory.
  const auto t0 = std::chrono::steady_clock::now();
  HRESULT r = S_OK;
  if (mode == "raw1" || mode == "raw2") {
    r = RawDecode(in, lzma2, outSize, &out) == 0 ? S_OK : S_FALSE;
  } else if (mode == "coder1") {
    auto *dec = new NCompress::CLzmaDecoder;
    dec->AddRef();
    // Five property bytes: the first holds the literal and position settings, and the next four
    // hold the dictionary size, little-endian, matching the kDict used when encoding.
    const uint8_t props[5] = {0x5D, uint8_t(kDict), uint8_t(kDict >> 8), uint8_t(kDict >> 16),
                              uint8_t(kDict >> 24)};
    dec->SetDecoderProps(props, 5);
    dec->SetExactFinish(1);
    CMemReader reader(in);
    const uint64_t inSize = in.size();
    r = dec->Code(&reader, &out, &inSize, &outSize, nullptr);
    dec->Release();
  } else if (mode == "coder2") {
    auto *dec = new NCompress::CLzma2Decoder;
    dec->AddRef();
    // Finds the smallest one-byte LZMA2 dictionary code whose size, 2 or 3 by the low bit shifted
    // left by prop/2 + 11, reaches kDict. Code 21 gives 3 << 21 = 6 MiB, too small; code 22 gives
    // 2 << 22 = 8 MiB, so prop ends at 22.
    uint8_t prop = 0;
    while (prop < 40 && ((2u | (prop & 1u)) << (prop / 2 + 11)) < kDict) prop++;
    dec->SetDecoderProps(&prop, 1);
    dec->SetExactFinish(1);
    dec->SetThreadCount(threads);
    if (budget != 0) dec->SetMemoryLimit(budget);
    CMemReader reader(in);
    const uint64_t inSize = in.size();
    r = dec->Code(&reader, &out, &inSize, &outSize, nullptr);
    dec->Release();
  } else {
    return 2;
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%s %s threads=%u result=%d out=%llu crc=%08x %.3f s %.1f MB/s\n", mode.c_str(),
              file.c_str(), threads, int(r), (unsigned long long)out.Size, out.Crc, secs,
              double(out.Size) / secs / 1e6);
  // Exits with 0 only when the decoder succeeded and wrote exactly the payload's size.
  return r == S_OK && out.Size == outSize ? 0 : 1;
}
