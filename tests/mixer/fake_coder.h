// Small scripted coders for the mixer tests. A fake coder reads its inputs
// with scripted read sizes, XORs every byte with its key and writes the
// result with scripted write sizes; a script can make it stop (quietly or
// with a result) once it has taken a given number of bytes of one input.
// Its behaviour depends only on its input bytes, never on timing, so a test
// can compute what a whole graph must produce.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "common/coder_interfaces.h"

constexpr UInt64 kNever = ~(UInt64)0;

struct CFakeScript {
  std::vector<UInt32> readSizes{4096};  // cycled
  std::vector<UInt32> writeSizes{4096};  // cycled
  Byte key = 0;
  // Stop before reading past stopAfter bytes of input stopStream, returning
  // stopResult (S_OK: a quiet early end that leaves input unread).
  UInt64 stopAfter = kNever;
  UInt32 stopStream = 0;
  HRESULT stopResult = S_OK;
  bool throwAtStop = false;  // throw instead of returning stopResult
  // Read all inputs in turn, chunk by chunk, and write only at the end;
  // otherwise one input after the other, writing as it goes.
  bool roundRobin = false;
  bool answersBufSize = false;
};

class CFakeCoder : public IStreamCoder,
                   public IMultiStreamCoder,
                   public IInSizeReport,
                   public IInSizeReport2,
                   public IBufSizeSink {
 public:
  CFakeCoder(UInt32 streamCount, CFakeScript script) : _streamCount(streamCount), script(std::move(script)) {}

  HRESULT QueryInterface(REFIID iid, void **out) override;
  ULONG AddRef() override { return ++_refCount; }
  ULONG Release() override {
    if (--_refCount != 0)
      return _refCount;
    delete this;
    return 0;
  }

  HRESULT Code(IByteReader *in, IByteWriter *out, const UInt64 *inSize, const UInt64 *outSize,
               IRatioProgress *progress) override {
    return Run(&in, &inSize, 1, out, progress);
  }
  HRESULT Code(IByteReader *const *inStreams, const UInt64 *const *inSizes, UInt32 numIn,
               IByteWriter *const *outStreams, const UInt64 *const *outSizes, UInt32 numOut,
               IRatioProgress *progress) override {
    if (numIn != _streamCount || numOut != 1)
      return E_INVALIDARG;
    return Run(inStreams, inSizes, numIn, outStreams[0], progress);
  }
  HRESULT GetProcessedInSize(UInt64 *value) override {
    *value = consumed.empty() ? 0 : consumed[0];
    return S_OK;
  }
  HRESULT GetProcessedInSizeAt(UInt32 index, UInt64 *value) override {
    *value = index < consumed.size() ? consumed[index] : 0;
    return S_OK;
  }
  HRESULT SetInputBufferSize(UInt32 index, UInt32 size) override {
    inBufferSizes.push_back({index, size});
    return S_OK;
  }
  HRESULT SetOutputBufferSize(UInt32 index, UInt32 size) override {
    outBufferSizes.push_back({index, size});
    return S_OK;
  }

  UInt32 _streamCount;
  CFakeScript script;
  // What the last Code call saw; read by the test after Code returned.
  std::vector<UInt64> consumed;
  std::vector<std::pair<UInt32, UInt32>> inBufferSizes, outBufferSizes;
  std::vector<UInt64> givenInSizes;  // kNever when none was given
  std::thread::id codeThread;
  int codeCalls = 0;
  UInt64 progressCalls = 0;

 private:
  HRESULT Run(IByteReader *const *in, const UInt64 *const *inSizes, UInt32 numIn, IByteWriter *out,
              IRatioProgress *progress);
  HRESULT Stop();
  // Writes all of data unless the reader goes away (sets _cut).
  HRESULT WriteAll(IByteWriter *out, const Byte *data, size_t size);
  UInt32 NextReadSize();

  UInt32 _refCount = 0;
  size_t _readIndex = 0, _writeIndex = 0;
  bool _cut = false;
};

// Hands out bytes in scripted chunk sizes.
class CFakeReader : public IByteReader {
 public:
  CFakeReader(std::string data, std::vector<UInt32> chunks) : _data(std::move(data)), _chunks(std::move(chunks)) {}
  COMPONENT_ANSWERS(IByteReader)
  HRESULT Read(void *data, UInt32 size, UInt32 *processed) override;
  size_t position = 0;

 private:
  std::string _data;
  std::vector<UInt32> _chunks;
  size_t _chunkIndex = 0;
};

// Collects everything written to it.
class CFakeWriter : public IByteWriter {
 public:
  COMPONENT_ANSWERS(IByteWriter)
  HRESULT Write(const void *data, UInt32 size, UInt32 *processed) override {
    bytes.append(static_cast<const char *>(data), size);
    if (processed)
      *processed = size;
    return S_OK;
  }
  std::string bytes;
};

// Reports what the main coder passes as progress.
class CFakeRatioProgress : public IRatioProgress {
 public:
  COMPONENT_ANSWERS(IRatioProgress)
  HRESULT ReportSizes(const UInt64 *inSize, const UInt64 *outSize) override {
    calls++;
    thread = std::this_thread::get_id();
    return result;
  }
  int calls = 0;
  std::thread::id thread;
  HRESULT result = S_OK;
};
