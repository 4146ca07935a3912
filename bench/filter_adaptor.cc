// What the filter adaptor costs on top of its filter: the x86 converter
// decoding real x86-64 code (Wine's PE files, at least 100 MiB), once
// driven by hand in 1 MiB blocks — copy in, convert, copy out, the least any
// coder must do — and once through CFilterAdaptor::Code with a memory reader
// and writer doing the same copies. The difference is the adaptor's own
// work: interface calls, block bookkeeping and the moved tails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/wine_pe_payload.h"
#include "compress/branch/bcj_filter.h"
#include "compress/branch/branch_convert.h"
#include "compress/filter_adaptor.h"

namespace {

using Bytes = BenchBytes;

constexpr size_t kMinPayload = size_t{100} << 20;
constexpr UInt32 kBlock = UInt32{1} << 20;  // the adaptor's default buffer

// The largest PE files, concatenated until there are at least 100 MiB, then
// x86-encoded as an archive would hold them.
const Bytes &EncodedPayload() {
  static const Bytes payload = [] {
    Bytes data = LoadWinePePayload(kMinPayload);
    UInt32 state = 0;
    X86Convert(data.data(), (UInt32)data.size(), 0, &state, true);
    return data;
  }();
  return payload;
}

class CMemoryReader : public IByteReader {
 public:
  COMPONENT_ANSWERS(IByteReader)
  explicit CMemoryReader(const Bytes &data) : _data(data) {}
  HRESULT Read(void *data, UInt32 size, UInt32 *processed) override {
    const UInt32 n = (UInt32)std::min<size_t>(size, _data.size() - _pos);
    std::memcpy(data, _data.data() + _pos, n);
    _pos += n;
    if (processed)
      *processed = n;
    return S_OK;
  }

 private:
  const Bytes &_data;
  size_t _pos = 0;
};

// Copies what it is given into one reused block, as a consumer would.
class CBlockWriter : public IByteWriter {
 public:
  COMPONENT_ANSWERS(IByteWriter)
  HRESULT Write(const void *data, UInt32 size, UInt32 *processed) override {
    const UInt32 n = std::min(size, kBlock);
    std::memcpy(_block.data(), data, n);
    Total += n;
    if (processed)
      *processed = n;
    return S_OK;
  }
  UInt64 Total = 0;

 private:
  Bytes _block = Bytes(kBlock);
};

void SetBytes(benchmark::State &state, size_t perIteration) {
  state.SetBytesProcessed((int64_t)(state.iterations() * perIteration));
}

// The filter driven by hand: copy a block in, convert, copy the converted
// part out, carry the tail.
void BM_X86FilterByHand(benchmark::State &state) {
  const Bytes &in = EncodedPayload();
  Bytes work(kBlock), out(kBlock);
  for (auto _ : state) {
    CRef<CBcjFilter> filter(new CBcjFilter(false));
    filter->Init();
    size_t inPos = 0, total = 0;
    UInt32 kept = 0;  // unconverted bytes at the start of work
    bool ended = false;
    for (;;) {
      UInt32 filled = kept;
      if (!ended) {
        const UInt32 n = (UInt32)std::min<size_t>(kBlock - kept, in.size() - inPos);
        std::memcpy(work.data() + kept, in.data() + inPos, n);
        inPos += n;
        filled += n;
        ended = filled != kBlock;
      }
      const UInt32 done = filter->Filter(work.data(), filled);
      if (filled == 0)
        break;
      const UInt32 size = done != 0 ? done : filled;  // the end: the tail passes as it is
      std::memcpy(out.data(), work.data(), size);
      total += size;
      if (done == 0)
        break;
      kept = filled - done;
      std::memmove(work.data(), work.data() + done, kept);
    }
    if (total != in.size())
      state.SkipWithError("size");
    benchmark::DoNotOptimize(out.data());
  }
  SetBytes(state, in.size());
}
BENCHMARK(BM_X86FilterByHand)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same through CFilterAdaptor::Code.
void BM_X86FilterAdaptorCode(benchmark::State &state) {
  const Bytes &in = EncodedPayload();
  for (auto _ : state) {
    CRef<CFilterAdaptor> adaptor(new CFilterAdaptor(false));
    CRef<CBcjFilter> filter(new CBcjFilter(false));
    adaptor->SetFilter(filter);
    CRef<CMemoryReader> reader(new CMemoryReader(in));
    CRef<CBlockWriter> writer(new CBlockWriter);
    if (adaptor->Code(reader, writer, nullptr, nullptr, nullptr) != S_OK || writer->Total != in.size())
      state.SkipWithError("Code");
  }
  SetBytes(state, in.size());
}
BENCHMARK(BM_X86FilterAdaptorCode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
