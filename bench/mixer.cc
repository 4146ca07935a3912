// Cost of the coder mixer: an LZMA2 -> x86 folder of real x86-64 code (Wine's
// PE files, at least 100 MiB) decoded through the mixer, LZMA2 on the calling
// thread and the x86 filter on a worker, beside decoding the same LZMA2
// stream alone. With two cores the filter runs beside the decompressor, so
// the difference is what the pipe costs: one copy per byte (into the
// filter's buffer) and two event hand-overs per 512 KiB block.
//
// The LZMA2 stream (x86 filter then LZMA2 preset 6, as archives use) takes a
// few minutes to make; it is kept in $QF_BENCH_CACHE (default: the working
// folder) for later runs.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <lzma.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/coder_interfaces.h"
#include "common/stream_utils.h"
#include "compress/branch/bcj_filter.h"
#include "compress/mixer/coder_mixer.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char *kWinePeDir = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows";
constexpr size_t kMinPayload = size_t{100} << 20;

bool ReadFile(const std::string &path, Bytes *out) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr)
    return false;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  const size_t at = out->size();
  out->resize(at + static_cast<size_t>(size));
  const bool ok = std::fread(out->data() + at, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
  std::fclose(f);
  return ok;
}

// The largest PE files, concatenated until there are at least 100 MiB.
const Bytes &Payload() {
  static const Bytes payload = [] {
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
    Bytes data;
    for (const auto &f : files) {
      if (data.size() >= kMinPayload)
        break;
      ReadFile(f.second, &data);
    }
    if (data.size() < kMinPayload) {
      std::fprintf(stderr, "need %zu bytes of Wine PE files in %s\n", kMinPayload, kWinePeDir);
      std::exit(1);
    }
    return data;
  }();
  return payload;
}

lzma_options_lzma Lzma2Options() {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  return options;
}

const Bytes &FolderStream() {
  static const Bytes stream = [] {
    const Bytes &data = Payload();
    const char *dir = std::getenv("QF_BENCH_CACHE");
    const std::string path =
        std::string(dir ? dir : ".") + "/wine-pe-" + std::to_string(data.size()) + ".x86.lzma2";
    Bytes packed;
    if (ReadFile(path, &packed) && !packed.empty())
      return packed;
    lzma_options_lzma options = Lzma2Options();
    const lzma_filter chain[] = {
        {LZMA_FILTER_X86, nullptr}, {LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    packed.resize(data.size() + data.size() / 16 + 4096);
    size_t used = 0;
    if (lzma_raw_buffer_encode(chain, nullptr, data.data(), data.size(), packed.data(), &used, packed.size()) !=
        LZMA_OK) {
      std::fprintf(stderr, "encoding failed\n");
      std::exit(1);
    }
    packed.resize(used);
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(packed.data(), 1, packed.size(), f);
      std::fclose(f);
    }
    return packed;
  }();
  return stream;
}

class CMemoryReader : public IByteReader {
 public:
  explicit CMemoryReader(const Bytes &data) : _data(data) {}
  COMPONENT_ANSWERS(IByteReader)
  HRESULT Read(void *data, UInt32 size, UInt32 *processed) override {
    const size_t n = std::min<size_t>(size, _data.size() - _pos);
    std::memcpy(data, _data.data() + _pos, n);
    _pos += n;
    if (processed)
      *processed = (UInt32)n;
    return S_OK;
  }

 private:
  const Bytes &_data;
  size_t _pos = 0;
};

// Takes everything; keeps a checksum of a few bytes per block so that the
// output is looked at.
class CCountingWriter : public IByteWriter {
 public:
  COMPONENT_ANSWERS(IByteWriter)
  HRESULT Write(const void *data, UInt32 size, UInt32 *processed) override {
    const auto *p = static_cast<const Byte *>(data);
    for (UInt32 i = 0; i < size; i += 4096)
      check += p[i];
    total += size;
    if (processed)
      *processed = size;
    return S_OK;
  }
  UInt64 total = 0;
  UInt64 check = 0;
};

// The LZMA2 decompressor as a coder, single-threaded on liblzma's raw
// decoder, writing from its own output buffer (512 KiB, the bond size).
class CLzma2BenchCoder : public IStreamCoder, public IBufSizeSink {
 public:
  COMPONENT_ANSWERS(IStreamCoder, IBufSizeSink)
  HRESULT Code(IByteReader *in, IByteWriter *out, const UInt64 *, const UInt64 *outSize,
               IRatioProgress *progress) override {
    lzma_options_lzma options = Lzma2Options();
    const lzma_filter chain[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&strm, chain) != LZMA_OK)
      return E_FAIL;
    _in.resize(1 << 16);
    _out.resize(_outSize);
    HRESULT result = S_OK;
    for (;;) {
      if (strm.avail_in == 0) {
        UInt32 got = 0;
        result = in->Read(_in.data(), (UInt32)_in.size(), &got);
        if (result != S_OK)
          break;
        strm.next_in = _in.data();
        strm.avail_in = got;
      }
      strm.next_out = _out.data();
      strm.avail_out = _out.size();
      const lzma_ret ret = lzma_code(&strm, LZMA_RUN);
      const size_t made = _out.size() - strm.avail_out;
      if (made && (result = WriteFully(out, _out.data(), made)) != S_OK)
        break;
      if (ret == LZMA_STREAM_END)
        break;
      if (ret != LZMA_OK) {
        result = S_FALSE;
        break;
      }
    }
    lzma_end(&strm);
    return result;
  }
  HRESULT SetInputBufferSize(UInt32, UInt32) override { return S_OK; }
  HRESULT SetOutputBufferSize(UInt32, UInt32 size) override {
    _outSize = size;
    return S_OK;
  }

 private:
  UInt32 _outSize = kBondBufferSize;
  Bytes _in, _out;
};

// The x86 filter as a coder: reads into its buffer, converts in place,
// writes from it.
class CX86BenchCoder : public IStreamCoder, public IBufSizeSink {
 public:
  CX86BenchCoder() : _filter(new CBcjFilter(false)) {}
  COMPONENT_ANSWERS(IStreamCoder, IBufSizeSink)
  HRESULT Code(IByteReader *in, IByteWriter *out, const UInt64 *, const UInt64 *, IRatioProgress *) override {
    RETURN_IF_NOT_OK(_filter->Init());
    _buffer.resize(_size);
    UInt32 held = 0;
    for (;;) {
      // Filling the whole buffer keeps the blocks large even though each
      // read from the pipe ends where the writer's block ends.
      UInt64 want = _buffer.size() - held;
      RETURN_IF_NOT_OK(ReadFully(in, _buffer.data() + held, &want));
      const UInt32 got = (UInt32)want;
      const UInt32 size = held + got;
      UInt32 ready = got == 0 ? size : _filter->Filter(_buffer.data(), size);
      if (ready > size)
        ready = got == 0 ? size : 0;
      RETURN_IF_NOT_OK(WriteFully(out, _buffer.data(), ready));
      held = size - ready;
      std::memmove(_buffer.data(), _buffer.data() + ready, held);
      if (got == 0)
        return S_OK;
    }
  }
  HRESULT SetInputBufferSize(UInt32, UInt32 size) override {
    _size = size;
    return S_OK;
  }
  HRESULT SetOutputBufferSize(UInt32, UInt32) override { return S_OK; }

 private:
  CRef<IBufferFilter> _filter;
  UInt32 _size = kBondBufferSize;
  Bytes _buffer;
};

// CPU time of the whole process (every thread), in seconds.
double ProcessCpuSeconds() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return (double)usage.ru_utime.tv_sec + (double)usage.ru_stime.tv_sec +
         ((double)usage.ru_utime.tv_usec + (double)usage.ru_stime.tv_usec) / 1e6;
}

// The benchmark's own CPU column is the calling thread's: with a free core
// for the worker, that is what the wall time becomes. process_cpu_ms adds
// the worker's share, so copies or spinning in the pipe would show there.
void Finish(benchmark::State &state, const CCountingWriter &sink, double cpuStart) {
  if (sink.total != Payload().size())
    state.SkipWithError("wrong output size");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Payload().size()));
  state.counters["process_cpu_ms"] =
      benchmark::Counter((ProcessCpuSeconds() - cpuStart) * 1000 / (double)state.iterations());
}

void BM_Lzma2Alone(benchmark::State &state) {
  const Bytes &packed = FolderStream();
  CRef<CLzma2BenchCoder> coder(new CLzma2BenchCoder);
  CRef<CCountingWriter> sink;
  const double cpuStart = ProcessCpuSeconds();
  for (auto _ : state) {
    CRef<CMemoryReader> reader(new CMemoryReader(packed));
    sink = new CCountingWriter;
    const UInt64 size = Payload().size();
    if (coder->Code(reader, sink, nullptr, &size, nullptr) != S_OK)
      state.SkipWithError("decode failed");
  }
  Finish(state, *sink, cpuStart);
}
BENCHMARK(BM_Lzma2Alone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Lzma2ThenX86ThroughMixer(benchmark::State &state) {
  const Bytes &packed = FolderStream();
  CCoderGraph graph;  // coder 0: x86 (the output), coder 1: LZMA2
  graph.Coders.Add(1);
  graph.Coders.Add(1);
  graph.Bonds.Add(CGraphBond{0, 1});
  graph.ExternalInputs.Add(1);
  graph.OutputCoder = 0;
  if (!CheckGraph(graph))
    state.SkipWithError("graph");
  CRef<CCoderMixer> mixer(new CCoderMixer);
  mixer->SetGraph(graph);
  CNewCoder filter, decoder;
  filter.Coder = new CX86BenchCoder;
  filter.IsInPlaceFilter = true;
  decoder.Coder = new CLzma2BenchCoder;
  mixer->AddGraphCoder(filter);
  mixer->AddGraphCoder(decoder);
  CRef<CCountingWriter> sink;
  const UInt64 size = Payload().size(), packSize = packed.size();
  const UInt64 *filterIn[1] = {&size}, *decoderIn[1] = {&packSize};
  const double cpuStart = ProcessCpuSeconds();
  for (auto _ : state) {
    CRef<CMemoryReader> reader(new CMemoryReader(packed));
    sink = new CCountingWriter;
    mixer->ResetPipes();
    mixer->SetCoderSizes(0, &size, filterIn, true);
    mixer->SetCoderSizes(1, &size, decoderIn, true);
    mixer->ChooseMainCoder(false);  // LZMA2 on this thread, x86 on a worker
    IByteReader *in = reader.Get();
    IByteWriter *out = sink.Get();
    bool dataAfterEnd = false;
    if (mixer->Code(&in, &out, nullptr, &dataAfterEnd) != S_OK)
      state.SkipWithError("decode failed");
  }
  Finish(state, *sink, cpuStart);
}
BENCHMARK(BM_Lzma2ThenX86ThroughMixer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
