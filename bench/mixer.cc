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
#include <lzma.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/wine_pe_payload.h"
#include "common/coder_interfaces.h"
#include "compress/codec_table.h"
#include "compress/mixer/coder_mixer.h"

namespace {

using Bytes = BenchBytes;

constexpr size_t kMinPayload = size_t{100} << 20;

const Bytes &Payload() {
  static const Bytes payload = LoadWinePePayload(kMinPayload);
  return payload;
}

lzma_options_lzma Lzma2Options() {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  return options;
}

const Bytes &FolderStream() {
  static const Bytes stream = [] {
    lzma_options_lzma options = Lzma2Options();
    const lzma_filter chain[] = {
        {LZMA_FILTER_X86, nullptr}, {LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    return CachedRawEncode(Payload(), chain, ".x86.lzma2");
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

// The coders as the folder decoder gets them: LZMA2 (single-threaded, on
// the calling thread) and the x86 filter wrapped in the filter coder.
const CCodecRegistry &Registry() {
  static const CCodecRegistry registry = [] {
    CCodecRegistry r{};
    RegisterCodecs(&r);
    return r;
  }();
  return registry;
}

CNewCoder MakeLzma2() {
  CNewCoder c;
  Registry().MakeCoder(0x21, false, &c);
  CRef<IDecoderPropsSink> props;
  props.QueryFrom(c.Coder.Get());
  const Byte dictProp = 22;  // 8 MiB: the dictionary of preset 6
  props->SetDecoderProps(&dictProp, 1);
  CRef<IThreadCountSink> threads;
  threads.QueryFrom(c.Coder.Get());
  threads->SetThreadCount(1);
  return c;
}

CNewCoder MakeX86() {
  CNewCoder c;
  Registry().MakeCoder(0x03030103, false, &c);
  return c;
}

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

// LZMA2 alone; outStep 0 keeps the coder's own output step.
void DecodeAlone(benchmark::State &state, UInt32 outStep) {
  const Bytes &packed = FolderStream();
  CNewCoder decoder = MakeLzma2();
  IStreamCoder *coder = decoder.Coder;
  if (outStep != 0) {
    CRef<IBufSizeSink> sizes;
    sizes.QueryFrom(coder);
    sizes->SetOutputBufferSize(0, outStep);
  }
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

void BM_Lzma2Alone(benchmark::State &state) { DecodeAlone(state, 0); }
BENCHMARK(BM_Lzma2Alone)->Unit(benchmark::kMillisecond)->UseRealTime();

// LZMA2 alone with the 512 KiB output step that the mixer gives a coder on
// a bond: separates the cost of the smaller step from the pipe's.
void BM_Lzma2AloneBondStep(benchmark::State &state) { DecodeAlone(state, 0x80000); }
BENCHMARK(BM_Lzma2AloneBondStep)->Unit(benchmark::kMillisecond)->UseRealTime();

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
  CNewCoder filter = MakeX86(), decoder = MakeLzma2();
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
