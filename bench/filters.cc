// Throughput of the x86 converter and the BCJ2 decoder on real x86-64 code
// (Wine's PE files, at least 100 MiB), beside liblzma's LZMA2 decoder on the
// same data, so that the ratios come from one run on one machine.
//
// The LZMA2 stream (preset 6, as archives use) takes about a minute to make;
// it is kept in $QF_BENCH_CACHE (default: the working folder) for later runs.
#include <benchmark/benchmark.h>
#include <lzma.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/wine_pe_payload.h"
#include "common/coder_interfaces.h"
#include "compress/bcj2/bcj2_decoder.h"
#include "compress/bcj2/bcj2_decoder_core.h"
#include "compress/bcj2/bcj2_encoder.h"
#include "compress/branch/bcj_filter.h"
#include "compress/branch/branch_convert.h"

namespace {

using Bytes = BenchBytes;

constexpr size_t kMinPayload = size_t{100} << 20;
constexpr size_t kOutBlock = size_t{1} << 20;  // output is consumed in blocks

const Bytes &Payload() {
  static const Bytes payload = LoadWinePePayload(kMinPayload);
  return payload;
}

lzma_options_lzma Lzma2Options() {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  return options;
}

const Bytes &Lzma2Stream() {
  static const Bytes stream = [] {
    lzma_options_lzma options = Lzma2Options();
    const lzma_filter chain[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    return CachedRawEncode(Payload(), chain, ".lzma2");
  }();
  return stream;
}

struct CBcj2Streams {
  Bytes s[4];
};

const CBcj2Streams &Bcj2Streams() {
  static const CBcj2Streams streams = [] {
    const Bytes &data = Payload();
    CBcj2Encoder enc;
    enc.Encode(data.data(), static_cast<uint32_t>(data.size()), data.size());
    enc.Finish();
    CBcj2Streams s;
    for (int i = 0; i < 4; ++i) s.s[i] = std::move(enc.streams[i]);
    return s;
  }();
  return streams;
}

void SetBytes(benchmark::State &state, size_t perIteration) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * perIteration));
}

// liblzma's raw LZMA2 decoder, output taken in 1 MiB blocks.
void BM_Lzma2DecodeLiblzma(benchmark::State &state) {
  const Bytes &packed = Lzma2Stream();
  const size_t expected = Payload().size();
  Bytes out(kOutBlock);
  lzma_options_lzma options = Lzma2Options();
  const lzma_filter chain[] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  for (auto _ : state) {
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&strm, chain) != LZMA_OK) state.SkipWithError("decoder");
    strm.next_in = packed.data();
    strm.avail_in = packed.size();
    lzma_ret ret = LZMA_OK;
    while (ret == LZMA_OK) {
      strm.next_out = out.data();
      strm.avail_out = out.size();
      ret = lzma_code(&strm, LZMA_FINISH);
    }
    if (ret != LZMA_STREAM_END || strm.total_out != expected) state.SkipWithError("LZMA2 decoding failed");
    lzma_end(&strm);
  }
  SetBytes(state, expected);
}
BENCHMARK(BM_Lzma2DecodeLiblzma)->Unit(benchmark::kMillisecond)->UseRealTime();

// The x86 converter decoding in place over the whole payload (the data
// changes with every pass; its density of E8/E9 does not).
void BM_X86Decode(benchmark::State &state) {
  Bytes data = Payload();
  uint32_t carried = 0;
  X86Convert(data.data(), static_cast<uint32_t>(data.size()), 0, &carried, true);
  for (auto _ : state) {
    carried = 0;
    uint32_t done = X86Convert(data.data(), static_cast<uint32_t>(data.size()), 0, &carried, false);
    benchmark::DoNotOptimize(done);
  }
  SetBytes(state, data.size());
}
BENCHMARK(BM_X86Decode)->Unit(benchmark::kMillisecond)->UseRealTime();

// The BCJ2 decoder core, output taken in 1 MiB blocks.
void BM_Bcj2DecodeCore(benchmark::State &state) {
  const CBcj2Streams &streams = Bcj2Streams();
  const size_t expected = Payload().size();
  Bytes out(kOutBlock);
  for (auto _ : state) {
    CBcj2Dec d;
    Bcj2DecInit(&d);
    for (int i = 0; i < 4; ++i) {
      d.bufs[i] = streams.s[i].data();
      d.lims[i] = d.bufs[i] + streams.s[i].size();
    }
    size_t total = 0;
    for (;;) {
      d.dest = out.data();
      d.destLim = out.data() + std::min(kOutBlock, expected - total);
      if (!Bcj2DecDecode(&d)) {
        state.SkipWithError("BCJ2 data error");
        break;
      }
      total += static_cast<size_t>(d.dest - out.data());
      if (d.state < 4 || total == expected) break;
    }
    if (total != expected) state.SkipWithError("BCJ2 output size");
  }
  SetBytes(state, expected);
}
BENCHMARK(BM_Bcj2DecodeCore)->Unit(benchmark::kMillisecond)->UseRealTime();

// A reader over memory and a writer that only counts: the coder's own cost.
class CMemoryReader : public IByteReader {
 public:
  CMemoryReader(const Bytes &data) : _data(data) {}
  virtual ~CMemoryReader() = default;
  COMPONENT_ANSWERS(IByteReader)
  HRESULT Read(void *out, UInt32 size, UInt32 *processed) override {
    const size_t n = std::min<size_t>(size, _data.size() - _at);
    std::memcpy(out, _data.data() + _at, n);
    _at += n;
    if (processed)
      *processed = (UInt32)n;
    return S_OK;
  }

 private:
  const Bytes &_data;
  size_t _at = 0;
};

class CCountingWriter : public IByteWriter {
 public:
  virtual ~CCountingWriter() = default;
  COMPONENT_ANSWERS(IByteWriter)
  HRESULT Write(const void *, UInt32 size, UInt32 *processed) override {
    total += size;
    if (processed)
      *processed = size;
    return S_OK;
  }
  UInt64 total = 0;
};

// CBcjFilter as the filter coder calls it: 1 MiB pieces, in place.
void BM_X86FilterObject(benchmark::State &state) {
  Bytes data = Payload();
  uint32_t carried = 0;
  X86Convert(data.data(), static_cast<uint32_t>(data.size()), 0, &carried, true);
  CRef<CBcjFilter> filter(new CBcjFilter(false));
  for (auto _ : state) {
    filter->Init();
    size_t at = 0;
    while (at + 4 < data.size()) {
      const UInt32 piece = (UInt32)std::min(kOutBlock, data.size() - at);
      const UInt32 done = filter->Filter(data.data() + at, piece);
      at += done;
      if (done == 0)
        break;
    }
  }
  SetBytes(state, data.size());
}
BENCHMARK(BM_X86FilterObject)->Unit(benchmark::kMillisecond)->UseRealTime();

// CBcj2Decoder::Code over four memory readers, exact finish, as the mixer
// runs it (512 KiB buffers).
void BM_Bcj2DecoderCode(benchmark::State &state) {
  const CBcj2Streams &streams = Bcj2Streams();
  const UInt64 expected = Payload().size();
  CRef<CBcj2Decoder> decoder(new CBcj2Decoder());
  decoder->SetExactFinish(1);
  for (UInt32 s = 0; s < 4; ++s)
    decoder->SetInputBufferSize(s, 1 << 19);
  decoder->SetOutputBufferSize(0, 1 << 19);
  for (auto _ : state) {
    CRef<CMemoryReader> readers[4];
    IByteReader *in[4];
    for (int s = 0; s < 4; ++s) {
      readers[s] = new CMemoryReader(streams.s[s]);
      in[s] = readers[s];
    }
    CRef<CCountingWriter> writer(new CCountingWriter());
    IByteWriter *out[1] = {writer};
    const UInt64 *outSizes[1] = {&expected};
    if (decoder->Code(in, nullptr, 4, out, outSizes, 1, nullptr) != S_OK || writer->total != expected)
      state.SkipWithError("BCJ2 decoding failed");
  }
  SetBytes(state, expected);
}
BENCHMARK(BM_Bcj2DecoderCode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
