// CFilterAdaptor driven with small fake filters and streams: the three ways
// of driving it (Code, pull, push) must deliver the same bytes for any read
// and write sizes; short final blocks, greedy filters and stream errors
// must end the way the coder contract says.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "compress/filter_adaptor.h"

namespace {

using Bytes = std::vector<Byte>;

const HRESULT kWriteDenied = HResultFromSystemError(5);

Bytes Pattern(size_t size) {
  Bytes data(size);
  for (size_t i = 0; i < size; i++)
    data[i] = (Byte)(i * 7 + i / 251);
  return data;
}

// Converts whole groups of `group` bytes (adds the group's position in the
// stream to each byte, so a group converted at a wrong stream offset or twice
// shows); a shorter tail is left for the next call.
class CGroupFilter : public IBufferFilter {
 public:
  COMPONENT_ANSWERS(IBufferFilter)
  explicit CGroupFilter(UInt32 group, HRESULT initResult = S_OK) : _group(group), _initResult(initResult) {}
  virtual ~CGroupFilter() {
    if (Destroyed)
      *Destroyed = true;
  }
  HRESULT Init() override {
    InitCalls++;
    _streamPos = 0;
    return _initResult;
  }
  UInt32 Filter(Byte *data, UInt32 size) override {
    const UInt32 whole = size - size % _group;
    for (UInt32 i = 0; i < whole; i++)
      data[i] = (Byte)(data[i] + (Byte)((_streamPos + i) / _group));
    _streamPos += whole;
    return whole;
  }
  // The expected result of filtering a whole stream.
  static Bytes Model(const Bytes &in, UInt32 group) {
    Bytes out = in;
    const size_t whole = in.size() - in.size() % group;
    for (size_t i = 0; i < whole; i++)
      out[i] = (Byte)(out[i] + (Byte)(i / group));
    return out;
  }
  int InitCalls = 0;
  bool *Destroyed = nullptr;

 private:
  UInt32 _group;
  HRESULT _initResult;
  UInt64 _streamPos = 0;
};

// Converts only whole blocks and, given a partial block, asks for the
// rounded-up size without converting anything (as block ciphers do).
class CBlockFilter : public IBufferFilter {
 public:
  COMPONENT_ANSWERS(IBufferFilter)
  explicit CBlockFilter(UInt32 block = 16) : _block(block) {}
  HRESULT Init() override { return S_OK; }
  UInt32 Filter(Byte *data, UInt32 size) override {
    if (size % _block != 0)
      return size - size % _block + _block;
    for (UInt32 i = 0; i < size; i++)
      data[i] ^= 0xFF;
    return size;
  }

 private:
  UInt32 _block;
};

// Claims far more than any buffer holds once it is given anything.
class CGreedyFilter : public IBufferFilter {
 public:
  COMPONENT_ANSWERS(IBufferFilter)
  HRESULT Init() override { return S_OK; }
  UInt32 Filter(Byte *, UInt32 size) override { return size == 0 ? 0 : 0x7FFFFFF0u; }
};

// A filter that takes properties (like Delta).
class CPropsFilter : public IBufferFilter, public IDecoderPropsSink {
 public:
  COMPONENT_ANSWERS(IBufferFilter, IDecoderPropsSink)
  HRESULT Init() override { return S_OK; }
  UInt32 Filter(Byte *, UInt32 size) override { return size; }
  HRESULT SetDecoderProps(const Byte *data, UInt32 size) override {
    Props.assign(data, data + size);
    return size == 1 ? S_OK : E_INVALIDARG;
  }
  Bytes Props;
};

// Hands out at most `chunk` bytes per Read; fails with `error` once
// `failAt` bytes were delivered.
class CMemReader : public IByteReader {
 public:
  COMPONENT_ANSWERS(IByteReader)
  CMemReader(Bytes data, UInt32 chunk, size_t failAt = SIZE_MAX, HRESULT error = S_OK)
      : _data(std::move(data)), _chunk(chunk), _failAt(failAt), _error(error) {}
  HRESULT Read(void *data, UInt32 size, UInt32 *processed) override {
    Requests.push_back(size);
    if (processed)
      *processed = 0;
    if (_pos >= _failAt)
      return _error;
    size_t n = _data.size() - _pos;
    if (n > size)
      n = size;
    if (n > _chunk)
      n = _chunk;
    std::copy(_data.begin() + _pos, _data.begin() + _pos + n, static_cast<Byte *>(data));
    _pos += n;
    if (processed)
      *processed = (UInt32)n;
    return S_OK;
  }
  std::vector<UInt32> Requests;  // the size asked for by every Read

 private:
  Bytes _data;
  size_t _pos = 0;
  UInt32 _chunk;
  size_t _failAt;
  HRESULT _error;
};

// Takes at most `chunk` bytes per Write; fails with `error` once `failAt`
// bytes were taken.
class CMemWriter : public IByteWriter {
 public:
  COMPONENT_ANSWERS(IByteWriter)
  explicit CMemWriter(UInt32 chunk = 0xFFFFFFFF, size_t failAt = SIZE_MAX, HRESULT error = S_OK)
      : _chunk(chunk), _failAt(failAt), _error(error) {}
  HRESULT Write(const void *data, UInt32 size, UInt32 *processed) override {
    if (processed)
      *processed = 0;
    if (Data.size() >= _failAt)
      return _error;
    UInt32 n = size < _chunk ? size : _chunk;
    const auto *p = static_cast<const Byte *>(data);
    Data.insert(Data.end(), p, p + n);
    if (processed)
      *processed = n;
    return S_OK;
  }
  Bytes Data;

 private:
  UInt32 _chunk;
  size_t _failAt;
  HRESULT _error;
};

// A writer that is told the end and answers with `finishResult`.
class CFinishingWriter : public IByteWriter, public IWriterFinish {
 public:
  COMPONENT_ANSWERS(IByteWriter, IWriterFinish)
  explicit CFinishingWriter(HRESULT finishResult) : _finishResult(finishResult) {}
  HRESULT Write(const void *data, UInt32 size, UInt32 *processed) override {
    const auto *p = static_cast<const Byte *>(data);
    Data.insert(Data.end(), p, p + size);
    if (processed)
      *processed = size;
    return S_OK;
  }
  HRESULT FinishOutput() override {
    FinishCalls++;
    return _finishResult;
  }
  Bytes Data;
  int FinishCalls = 0;

 private:
  HRESULT _finishResult;
};

class CProgress : public IRatioProgress {
 public:
  COMPONENT_ANSWERS(IRatioProgress)
  explicit CProgress(HRESULT result = S_OK) : _result(result) {}
  HRESULT ReportSizes(const UInt64 *inSize, const UInt64 *outSize) override {
    EXPECT_TRUE(inSize && outSize);
    EXPECT_EQ(*inSize, *outSize);
    Reports.push_back(*outSize);
    return _result;
  }
  std::vector<UInt64> Reports;

 private:
  HRESULT _result;
};

// An adaptor holding `filter`, with the same (small) buffer on both sides.
CRef<CFilterAdaptor> MakeAdaptor(IBufferFilter *filter, bool encoding, UInt32 bufferSize = 4096) {
  CRef<CFilterAdaptor> adaptor(new CFilterAdaptor(encoding));
  adaptor->SetFilter(filter);
  adaptor->SetInputBufferSize(0, bufferSize);
  adaptor->SetOutputBufferSize(0, bufferSize);
  return adaptor;
}

HRESULT RunCode(CFilterAdaptor *adaptor, const Bytes &in, const UInt64 *outSize, Bytes *out, UInt32 readChunk = 0xFFFFFFFF,
                UInt32 writeChunk = 0xFFFFFFFF, IRatioProgress *progress = nullptr) {
  CRef<CMemReader> reader(new CMemReader(in, readChunk));
  CRef<CMemWriter> writer(new CMemWriter(writeChunk));
  const HRESULT result = adaptor->Code(reader, writer, nullptr, outSize, progress);
  *out = writer->Data;
  return result;
}

// Pull mode: reads with the sizes in `sizes`, cycling, until a read gives 0.
HRESULT RunPull(CFilterAdaptor *adaptor, const Bytes &in, const UInt64 *limit, const std::vector<UInt32> &sizes,
                Bytes *out, UInt32 readChunk = 0xFFFFFFFF) {
  out->clear();
  RETURN_IF_NOT_OK(adaptor->SetOutputSize(limit));
  CRef<CMemReader> reader(new CMemReader(in, readChunk));
  adaptor->AttachInput(reader);
  for (size_t i = 0;; i++) {
    Bytes piece(sizes[i % sizes.size()]);
    UInt32 got = 12345;
    const HRESULT result = adaptor->Read(piece.data(), (UInt32)piece.size(), &got);
    if (result != S_OK)
      return result;
    EXPECT_LE(got, piece.size());
    if (got == 0 && !piece.empty())
      break;
    out->insert(out->end(), piece.begin(), piece.begin() + got);
  }
  adaptor->DetachInput();
  return S_OK;
}

// Push mode: writes `in` with the sizes in `sizes`, cycling, then finishes.
// A write that stops early (S_WRITE_CUT) ends the writing.
HRESULT RunPush(CFilterAdaptor *adaptor, const Bytes &in, const UInt64 *limit, const std::vector<UInt32> &sizes,
                Bytes *out, UInt32 writeChunk = 0xFFFFFFFF) {
  out->clear();
  if (limit)
    RETURN_IF_NOT_OK(adaptor->SetOutputSize(limit));
  else
    RETURN_IF_NOT_OK(adaptor->PrepareEncode());
  CRef<CMemWriter> writer(new CMemWriter(writeChunk));
  adaptor->AttachOutput(writer);
  size_t pos = 0;
  HRESULT result = S_OK;
  for (size_t i = 0; pos < in.size(); i++) {
    UInt32 size = sizes[i % sizes.size()];
    if (size > in.size() - pos)
      size = (UInt32)(in.size() - pos);
    UInt32 done = 0;
    result = adaptor->Write(in.data() + pos, size, &done);
    EXPECT_LE(done, size);
    pos += done;
    if (result != S_OK)
      break;
  }
  if (result == S_OK)
    result = adaptor->FinishOutput();
  adaptor->DetachOutput();
  *out = writer->Data;
  return result;
}

struct CStreamCase {
  const char *Name;
  size_t InputSize;
  UInt32 Group;
  bool HasOutSize;
  UInt64 OutSize;
  UInt32 ReadChunk;   // largest piece the input hands out per Read
  UInt32 WriteChunk;  // largest piece the output takes per Write
};

const CStreamCase kStreamCases[] = {
    {"Empty", 0, 4, false, 0, 0xFFFFFFFF, 0xFFFFFFFF},
    {"ShorterThanAGroup", 3, 4, false, 0, 0xFFFFFFFF, 0xFFFFFFFF},
    {"OneBufferExactly", 4096, 4, false, 0, 0xFFFFFFFF, 0xFFFFFFFF},
    {"GroupsCrossBufferEnds", 3 * 4096 + 5, 3, false, 0, 0xFFFFFFFF, 0xFFFFFFFF},
    {"SmallReadsAndWrites", 5 * 4096 + 2, 5, false, 0, 1000, 777},
    {"OneByteWrites", 4096 + 11, 4, false, 0, 0xFFFFFFFF, 1},
    {"OutSizeBelowInput", 3 * 4096 + 5, 3, true, 5000, 0xFFFFFFFF, 0xFFFFFFFF},
    {"OutSizeInsideTail", 10, 4, true, 9, 0xFFFFFFFF, 0xFFFFFFFF},
    {"OutSizeAboveInput", 4100, 4, true, 99999, 0xFFFFFFFF, 0xFFFFFFFF},
    {"OutSizeZero", 4100, 4, true, 0, 0xFFFFFFFF, 0xFFFFFFFF},
};

void PrintTo(const CStreamCase &c, std::ostream *os) { *os << c.Name; }

class FilterAdaptorStream : public testing::TestWithParam<CStreamCase> {
 protected:
  Bytes Expected() const {
    const CStreamCase &c = GetParam();
    Bytes expected = CGroupFilter::Model(Pattern(c.InputSize), c.Group);
    if (c.HasOutSize && expected.size() > c.OutSize)
      expected.resize((size_t)c.OutSize);
    return expected;
  }
  const UInt64 *OutSize() const { return GetParam().HasOutSize ? &GetParam().OutSize : nullptr; }
};

TEST_P(FilterAdaptorStream, CodeWritesTheFilteredStream) {
  const CStreamCase &c = GetParam();
  CRef<CGroupFilter> filter(new CGroupFilter(c.Group));
  CRef<CFilterAdaptor> adaptor = MakeAdaptor(filter, false);
  Bytes out;
  EXPECT_EQ(RunCode(adaptor, Pattern(c.InputSize), OutSize(), &out, c.ReadChunk, c.WriteChunk), S_OK);
  EXPECT_EQ(out, Expected());
}

TEST_P(FilterAdaptorStream, PullModeReadsWhatCodeWrites) {
  const CStreamCase &c = GetParam();
  CRef<CGroupFilter> filter(new CGroupFilter(c.Group));
  CRef<CFilterAdaptor> adaptor = MakeAdaptor(filter, false);
  for (const std::vector<UInt32> &sizes : {std::vector<UInt32>{1, 7, 4095, 10000}, std::vector<UInt32>{100000}}) {
    Bytes out;
    EXPECT_EQ(RunPull(adaptor, Pattern(c.InputSize), OutSize(), sizes, &out, c.ReadChunk), S_OK);
    EXPECT_EQ(out, Expected()) << "first read size " << sizes[0];
  }
}

TEST_P(FilterAdaptorStream, PushModeWritesWhatCodeWrites) {
  const CStreamCase &c = GetParam();
  CRef<CGroupFilter> filter(new CGroupFilter(c.Group));
  CRef<CFilterAdaptor> adaptor = MakeAdaptor(filter, false);
  const Bytes expected = Expected();
  for (const std::vector<UInt32> &sizes : {std::vector<UInt32>{1, 7, 4095, 10000}, std::vector<UInt32>{100000}}) {
    Bytes out;
    const HRESULT result = RunPush(adaptor, Pattern(c.InputSize), OutSize(), sizes, &out, c.WriteChunk);
    // Writing past a defined output size is cut, a success code.
    const bool cut = c.HasOutSize && c.OutSize < c.InputSize;
    EXPECT_EQ(result, cut ? S_WRITE_CUT : S_OK) << "first write size " << sizes[0];
    EXPECT_EQ(out, expected) << "first write size " << sizes[0];
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FilterAdaptorStream, testing::ValuesIn(kStreamCases),
                         [](const testing::TestParamInfo<CStreamCase> &info) { return std::string(info.param.Name); });

TEST(FilterAdaptor, CodeReportsProgressPerBlockAndInitialisesEachTime) {
  CRef<CGroupFilter> filter(new CGroupFilter(4));
  CRef<CFilterAdaptor> adaptor = MakeAdaptor(filter, false);
  CRef<CProgress> progress(new CProgress);
  Bytes out;
  ASSERT_EQ(RunCode(adaptor, Pattern(2 * 4096 + 6), nullptr, &out, 0xFFFFFFFF, 0xFFFFFFFF, progress), S_OK);
  // The last block: 4 bytes converted and reported; the 2-byte tail passes
  // through and ends the call without a report.
  EXPECT_EQ(progress->Reports, (std::vector<UInt64>{4096, 8192, 8196}));
  EXPECT_EQ(filter->InitCalls, 1);
  ASSERT_EQ(RunCode(adaptor, Pattern(10), nullptr, &out), S_OK);
  EXPECT_EQ(out, CGroupFilter::Model(Pattern(10), 4));  // the filter's stream position was reset
  EXPECT_EQ(adaptor->SetOutputSize(nullptr), S_OK);
  EXPECT_EQ(adaptor->PrepareEncode(), S_OK);
  EXPECT_EQ(filter->InitCalls, 4);
}

// A filter that asks for more bytes than the stream has left: a truncated
// block when decoding, zero-filled when encoding; in every mode alike.
struct CShortBlockCase {
  const char *Name;
  size_t InputSize;
  bool Encoding;
  HRESULT Expected;
  size_t ExpectedOutput;  // bytes written (encoding: padded to 16)
};

const CShortBlockCase kShortBlockCases[] = {
    {"DecodeWholeBlocks", 4096 + 32, false, S_OK, 4096 + 32},
    {"DecodeCutBlock", 4096 + 20, false, S_FALSE, 4096},
    {"DecodeOnlyCutBlock", 20, false, S_FALSE, 0},
    {"EncodeCutBlockIsZeroFilled", 4096 + 20, true, S_OK, 4096 + 32},
    {"EncodeOnlyCutBlock", 5, true, S_OK, 16},
};

void PrintTo(const CShortBlockCase &c, std::ostream *os) { *os << c.Name; }

class FilterAdaptorShortBlock : public testing::TestWithParam<CShortBlockCase> {
 protected:
  Bytes Expected() const {
    Bytes expected = Pattern(GetParam().InputSize);
    expected.resize(GetParam().ExpectedOutput, 0);
    for (Byte &b : expected)
      b ^= 0xFF;
    return expected;
  }
};

TEST_P(FilterAdaptorShortBlock, Code) {
  const CShortBlockCase &c = GetParam();
  CRef<CBlockFilter> filter(new CBlockFilter);
  CRef<CFilterAdaptor> adaptor = MakeAdaptor(filter, c.Encoding);
  Bytes out;
  EXPECT_EQ(RunCode(adaptor, Pattern(c.InputSize), nullptr, &out), c.Expected);
  EXPECT_EQ(out, Expected());
}

TEST_P(FilterAdaptorShortBlock, Pull) {
  const CShortBlockCase &c = GetParam();
  CRef<CBlockFilter> filter(new CBlockFilter);
  CRef<CFilterAdaptor> adaptor = MakeAdaptor(filter, c.Encoding);
  Bytes out;
  EXPECT_EQ(RunPull(adaptor, Pattern(c.InputSize), nullptr, {1000}, &out), c.Expected);
  EXPECT_EQ(out, Expected());
  // A failed read leaves nothing waiting: the next read fails the same way.
  Bytes more(100);
  UInt32 got = 1;
  if (c.Expected != S_OK) {
    EXPECT_EQ(adaptor->Read(more.data(), 100, &got), c.Expected);
    EXPECT_EQ(got, 0u);
  }
}

TEST_P(FilterAdaptorShortBlock, Push) {
  const CShortBlockCase &c = GetParam();
  CRef<CBlockFilter> filter(new CBlockFilter);
  CRef<CFilterAdaptor> adaptor = MakeAdaptor(filter, c.Encoding);
  Bytes out;
  EXPECT_EQ(RunPush(adaptor, Pattern(c.InputSize), nullptr, {1000}, &out), c.Expected);
  EXPECT_EQ(out, Expected());
}

INSTANTIATE_TEST_SUITE_P(Cases, FilterAdaptorShortBlock, testing::ValuesIn(kShortBlockCases),
                         [](const testing::TestParamInfo<CShortBlockCase> &info) { return std::string(info.param.Name); });

TEST(FilterAdaptor, FilterClaimingMoreThanTheBufferFails) {
  for (bool encoding : {false, true}) {
    for (size_t size : {size_t(10), size_t(3 * 4096)}) {  // input ended / still flowing
      CRef<CGreedyFilter> filter(new CGreedyFilter);
      CRef<CFilterAdaptor> adaptor = MakeAdaptor(filter, encoding);
      Bytes out;
      EXPECT_EQ(RunCode(adaptor, Pattern(size), nullptr, &out), E_FAIL) << encoding << " " << size;
      EXPECT_TRUE(out.empty());
      EXPECT_EQ(RunPull(adaptor, Pattern(size), nullptr, {100}, &out), E_FAIL);
      EXPECT_TRUE(out.empty());
      EXPECT_EQ(RunPush(adaptor, Pattern(size), nullptr, {100}, &out), E_FAIL);
      EXPECT_TRUE(out.empty());
    }
  }
}

TEST(FilterAdaptor, FilterAskingMoreOfAFullBufferFails) {
  // 4096 is no multiple of 12: the full buffer ends inside a block. Only the
  // end of the input may leave a block short, and the buffer cannot grow.
  for (bool encoding : {false, true}) {
    CRef<CBlockFilter> filter(new CBlockFilter(12));
    CRef<CFilterAdaptor> adaptor = MakeAdaptor(filter, encoding);
    Bytes out;
    EXPECT_EQ(RunCode(adaptor, Pattern(8192), nullptr, &out), E_FAIL);
    EXPECT_EQ(RunPull(adaptor, Pattern(8192), nullptr, {100}, &out), E_FAIL);
    EXPECT_EQ(RunPush(adaptor, Pattern(8192), nullptr, {100}, &out), E_FAIL);
  }
}

// Errors of the streams, of Init and of progress are passed on as they are.
TEST(FilterAdaptor, ErrorsArePassedThrough) {
  const Bytes input = Pattern(3 * 4096);
  {
    CRef<CGroupFilter> filter(new CGroupFilter(4, E_ABORT));
    CRef<CFilterAdaptor> adaptor = MakeAdaptor(filter, false);
    Bytes out;
    EXPECT_EQ(RunCode(adaptor, input, nullptr, &out), E_ABORT);
    EXPECT_EQ(adaptor->SetOutputSize(nullptr), E_ABORT);
    EXPECT_EQ(adaptor->PrepareEncode(), E_ABORT);
  }
  CRef<CGroupFilter> filter(new CGroupFilter(4));
  CRef<CFilterAdaptor> adaptor = MakeAdaptor(filter, false);
  {
    CRef<CMemReader> reader(new CMemReader(input, 1000, 5000, E_OUTOFMEMORY));
    CRef<CMemWriter> writer(new CMemWriter);
    EXPECT_EQ(adaptor->Code(reader, writer, nullptr, nullptr, nullptr), E_OUTOFMEMORY);
    EXPECT_EQ(writer->Data.size(), 4096u);  // the first block went out
  }
  {
    CRef<CMemReader> reader(new CMemReader(input, 1000));
    CRef<CMemWriter> writer(new CMemWriter(100, 5000, kWriteDenied));
    EXPECT_EQ(adaptor->Code(reader, writer, nullptr, nullptr, nullptr), kWriteDenied);
  }
  {
    CRef<CMemReader> reader(new CMemReader(input, 1000));
    CRef<CMemWriter> writer(new CMemWriter(100, 5000, S_FALSE));  // takes nothing, no error
    EXPECT_EQ(adaptor->Code(reader, writer, nullptr, nullptr, nullptr), S_FALSE);
  }
  {
    CRef<CMemReader> reader(new CMemReader(input, 1000));
    CRef<CMemWriter> writer(new CMemWriter);
    CRef<CProgress> progress(new CProgress(E_ABORT));
    EXPECT_EQ(adaptor->Code(reader, writer, nullptr, nullptr, progress), E_ABORT);
    EXPECT_EQ(progress->Reports.size(), 1u);
  }
  {  // pull mode: the read error, after the bytes that arrived before it
    ASSERT_EQ(adaptor->SetOutputSize(nullptr), S_OK);
    CRef<CMemReader> reader(new CMemReader(input, 1000, 2000, E_ABORT));
    adaptor->AttachInput(reader);
    Bytes buffer(8192);
    UInt32 got = 1;
    EXPECT_EQ(adaptor->Read(buffer.data(), 8192, &got), E_ABORT);
    EXPECT_EQ(got, 0u);
  }
  {  // push mode: the sink's error, when it took nothing or after it took some
    for (size_t failAt : {size_t(0), size_t(3000)}) {
      ASSERT_EQ(adaptor->PrepareEncode(), S_OK);
      CRef<CMemWriter> writer(new CMemWriter(1000, failAt, kWriteDenied));
      adaptor->AttachOutput(writer);
      UInt32 done = 0;
      EXPECT_EQ(adaptor->Write(input.data(), (UInt32)input.size(), &done), kWriteDenied);
      EXPECT_EQ(writer->Data.size(), failAt);
    }
    ASSERT_EQ(adaptor->PrepareEncode(), S_OK);
    CRef<CMemWriter> writer(new CMemWriter(1000, 0, S_OK));  // takes nothing, says S_OK
    adaptor->AttachOutput(writer);
    ASSERT_EQ(adaptor->Write(input.data(), 100, nullptr), S_OK);  // only buffered
    EXPECT_EQ(adaptor->FinishOutput(), E_FAIL);
  }
}

TEST(FilterAdaptor, FinishOutputAsksTheSinkToFinish) {
  CRef<CGroupFilter> filter(new CGroupFilter(4));
  CRef<CFilterAdaptor> adaptor = MakeAdaptor(filter, false);
  for (HRESULT finishResult : {S_OK, E_ABORT}) {
    ASSERT_EQ(adaptor->PrepareEncode(), S_OK);
    CRef<CFinishingWriter> writer(new CFinishingWriter(finishResult));
    adaptor->AttachOutput(writer);
    const Bytes input = Pattern(4097);
    ASSERT_EQ(adaptor->Write(input.data(), 4097, nullptr), S_OK);
    EXPECT_EQ(adaptor->FinishOutput(), finishResult);
    EXPECT_EQ(writer->FinishCalls, 1);
    EXPECT_EQ(writer->Data, CGroupFilter::Model(input, 4));  // flushed before
  }
}

TEST(FilterAdaptor, StreamOperationsBeforeAStartFail) {
  CRef<CGroupFilter> filter(new CGroupFilter(4));
  CRef<CFilterAdaptor> adaptor = MakeAdaptor(filter, false);
  Byte buffer[8] = {};
  UInt32 done = 1;
  EXPECT_EQ(adaptor->Read(buffer, 8, &done), E_FAIL);
  EXPECT_EQ(adaptor->Write(buffer, 8, &done), E_FAIL);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(adaptor->FinishOutput(), E_FAIL);
  EXPECT_EQ(adaptor->Read(buffer, 0, &done), S_OK);  // size 0: nothing to do
  // Started but nothing attached.
  ASSERT_EQ(adaptor->SetOutputSize(nullptr), S_OK);
  EXPECT_EQ(adaptor->Read(buffer, 8, &done), E_FAIL);
  EXPECT_EQ(adaptor->Write(buffer, 8, &done), S_OK);  // only buffered
  EXPECT_EQ(adaptor->FinishOutput(), E_FAIL);
}

// A writer that hands over blocks of the buffer size through a pipe is freed
// only when its whole block is taken: Code must ask for a whole block even
// while it keeps an unconverted tail (here 4096 % 3 = 1 byte per block).
TEST(FilterAdaptor, CodeAsksForWholeBlocksWhileKeepingATail) {
  CRef<CGroupFilter> filter(new CGroupFilter(3));
  CRef<CFilterAdaptor> adaptor = MakeAdaptor(filter, false);
  const Bytes in = Pattern(4096 * 5);
  CRef<CMemReader> reader(new CMemReader(in, 4096));
  CRef<CMemWriter> writer(new CMemWriter(0xFFFFFFFF));
  ASSERT_EQ(adaptor->Code(reader, writer, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(writer->Data, CGroupFilter::Model(in, 3));
  ASSERT_GE(reader->Requests.size(), 5u);
  for (size_t i = 0; i < 5; i++)
    EXPECT_EQ(reader->Requests[i], 4096u) << "read " << i;
}

struct CBufferSizeCase {
  UInt32 In, Out, Expected;
};

TEST(FilterAdaptor, BufferIsTheSmallerWantedSizeInWholePages) {
  const CBufferSizeCase cases[] = {
      {0x100000, 0x100000, 0x100000},  // defaults
      {0x80000, 0x100000, 0x80000},   {0x100000, 0x3000, 0x3000}, {0, 0x100000, 4096},
      {100, 100, 4096},               {0x12345, 0x100000, 0x12000},
  };
  CRef<CGroupFilter> filter(new CGroupFilter(4));
  CRef<CFilterAdaptor> adaptor(new CFilterAdaptor(false));
  adaptor->SetFilter(filter);
  EXPECT_EQ(adaptor->WorkSize(), 0u);  // nothing is allocated before a start
  for (const CBufferSizeCase &c : cases) {
    adaptor->SetInputBufferSize(7, c.In);  // the stream index plays no part
    adaptor->SetOutputBufferSize(3, c.Out);
    ASSERT_EQ(adaptor->PrepareEncode(), S_OK);
    EXPECT_EQ(adaptor->WorkSize(), c.Expected) << std::hex << c.In << " " << c.Out;
  }
}

TEST(FilterAdaptor, AnswersItsInterfacesAndPropsOnlyThroughItsFilter) {
  CRef<CFilterAdaptor> adaptor(new CFilterAdaptor(false));
  CRef<CGroupFilter> filter(new CGroupFilter(4));
  adaptor->SetFilter(filter);
  void *base = nullptr;
  ASSERT_EQ(adaptor->QueryInterface(kBaseInterfaceId, &base), S_OK);
  EXPECT_EQ(base, static_cast<IStreamCoder *>(adaptor.Get()));
  adaptor->Release();
  const GUID *answered[] = {&IID_IStreamCoder,  &IID_IOutSizeSink, &IID_IEncoderInit,   &IID_IInStreamSink, &IID_IByteReader,
                            &IID_IOutStreamSink, &IID_IByteWriter, &IID_IWriterFinish, &IID_IBufSizeSink};
  for (const GUID *iid : answered) {
    void *out = nullptr;
    ASSERT_EQ(adaptor->QueryInterface(*iid, &out), S_OK);
    EXPECT_NE(out, nullptr);
    static_cast<IUnknown *>(out)->Release();
  }
  EXPECT_EQ(adaptor->RefCount(), 1u);

  // A filter without properties: refused, and nothing changes.
  void *props = reinterpret_cast<void *>(1);
  EXPECT_EQ(adaptor->QueryInterface(IID_IDecoderPropsSink, &props), E_NOINTERFACE);
  EXPECT_EQ(props, nullptr);
  EXPECT_EQ(adaptor->RefCount(), 1u);
  EXPECT_EQ(filter->RefCount(), 2u);
  EXPECT_EQ(adaptor->QueryInterface(IID_IMultiStreamCoder, &props), E_NOINTERFACE);

  // A filter with properties: answered, and properties reach the filter.
  CRef<CPropsFilter> propsFilter(new CPropsFilter);
  CRef<CFilterAdaptor> withProps(new CFilterAdaptor(false));
  withProps->SetFilter(propsFilter);
  CRef<IDecoderPropsSink> sink;
  ASSERT_EQ(sink.QueryFrom(static_cast<IStreamCoder *>(withProps.Get())), S_OK);
  EXPECT_EQ(sink.Get(), static_cast<IDecoderPropsSink *>(withProps.Get()));
  const Byte one[1] = {3};
  EXPECT_EQ(sink->SetDecoderProps(one, 1), S_OK);
  EXPECT_EQ(propsFilter->Props, Bytes{3});
  EXPECT_EQ(sink->SetDecoderProps(one, 0), E_INVALIDARG);  // the filter's answer
  EXPECT_EQ(withProps->RefCount(), 2u);
  CRef<IDecoderPropsSink> again;
  ASSERT_EQ(again.QueryFrom(static_cast<IStreamCoder *>(withProps.Get())), S_OK);
  EXPECT_EQ(propsFilter->RefCount(), 3u);  // the filter's interface is kept once
}

TEST(FilterAdaptor, HoldsTheOnlyReferenceToItsFilter) {
  bool destroyed = false;
  auto *filter = new CGroupFilter(4);
  filter->Destroyed = &destroyed;
  CRef<CFilterAdaptor> adaptor(new CFilterAdaptor(false));
  adaptor->SetFilter(filter);
  EXPECT_EQ(filter->RefCount(), 1u);
  EXPECT_EQ(adaptor->PrepareEncode(), S_OK);
  adaptor.Release();
  EXPECT_TRUE(destroyed);
}

TEST(FilterAdaptor, WithoutFilterNothingStarts) {
  CRef<CFilterAdaptor> adaptor(new CFilterAdaptor(false));
  Bytes out;
  EXPECT_EQ(RunCode(adaptor, Pattern(10), nullptr, &out), E_FAIL);
  EXPECT_EQ(adaptor->PrepareEncode(), E_FAIL);
  void *props = nullptr;
  EXPECT_EQ(adaptor->QueryInterface(IID_IDecoderPropsSink, &props), E_NOINTERFACE);
}

}  // namespace
