// libFuzzer target for CFilterAdaptor around the real converters: Code,
// pull mode and push mode, with the read and write sizes the fuzzer picks,
// must all deliver what the converter gives over the whole buffer at once,
// cut at an output size when one is set; encoding through the adaptor and
// decoding through it again must give the data back.
//
// Input: byte 0 selects the filter (low 3 bits) and whether an output size
// is set (bit 3); byte 1 the delta distance; byte 2 how often the data is
// repeated (so that streams cross the 4 KiB buffer); byte 3 the read and
// write piece sizes; byte 4 the output size as a fraction of the stream;
// the rest is the data.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "compress/branch/bcj_filter.h"
#include "compress/branch/branch_convert.h"
#include "compress/branch/branch_filter.h"
#include "compress/delta/delta_convert.h"
#include "compress/delta/delta_filter.h"
#include "compress/filter_adaptor.h"

namespace {

using Bytes = std::vector<Byte>;

void Check(bool condition) {
  if (!condition)
    std::abort();
}

const BranchConvertFn kBranch[] = {PpcConvert, Ia64Convert, ArmConvert, ArmThumbConvert, SparcConvert};

IBufferFilter *NewFilter(UInt32 which, UInt32 distance, bool encoding) {
  if (which == 0)
    return new CBcjFilter(encoding);
  if (which <= 5)
    return new CBranchFilter(kBranch[which - 1], encoding);
  auto *delta = new CDeltaFilter(encoding);
  const Byte prop = (Byte)(distance - 1);
  Check(delta->SetDecoderProps(&prop, 1) == S_OK);
  return static_cast<IBufferFilter *>(delta);
}

// The whole buffer at once; the unfinished tail stays as it is.
Bytes OneShot(UInt32 which, UInt32 distance, Bytes data, bool encoding) {
  const UInt32 size = (UInt32)data.size();
  if (which == 0) {
    UInt32 state = 0;
    X86Convert(data.data(), size, 0, &state, encoding);
  } else if (which <= 5) {
    kBranch[which - 1](data.data(), size, 0, encoding);
  } else {
    Byte history[kDeltaHistorySize] = {};
    if (encoding)
      DeltaEncode(history, distance, data.data(), size);
    else
      DeltaDecode(history, distance, data.data(), size);
  }
  return data;
}

class CPieceReader : public IByteReader {
 public:
  COMPONENT_ANSWERS(IByteReader)
  CPieceReader(const Bytes &data, UInt32 piece) : _data(data), _piece(piece) {}
  HRESULT Read(void *data, UInt32 size, UInt32 *processed) override {
    size_t n = _data.size() - _pos;
    if (n > size)
      n = size;
    if (n > _piece)
      n = _piece;
    std::memcpy(data, _data.data() + _pos, n);
    _pos += n;
    *processed = (UInt32)n;
    return S_OK;
  }

 private:
  const Bytes &_data;
  UInt32 _piece;
  size_t _pos = 0;
};

class CPieceWriter : public IByteWriter {
 public:
  COMPONENT_ANSWERS(IByteWriter)
  explicit CPieceWriter(UInt32 piece) : _piece(piece) {}
  HRESULT Write(const void *data, UInt32 size, UInt32 *processed) override {
    const UInt32 n = size < _piece ? size : _piece;
    const auto *p = static_cast<const Byte *>(data);
    Data.insert(Data.end(), p, p + n);
    *processed = n;
    return S_OK;
  }
  Bytes Data;

 private:
  UInt32 _piece;
};

CRef<CFilterAdaptor> NewAdaptor(UInt32 which, UInt32 distance, bool encoding) {
  CRef<CFilterAdaptor> adaptor(new CFilterAdaptor(encoding));
  CRef<IBufferFilter> filter(NewFilter(which, distance, encoding));
  adaptor->SetFilter(filter);
  adaptor->SetInputBufferSize(0, 4096);  // the smallest buffer: most block ends
  return adaptor;
}

Bytes RunCode(CFilterAdaptor *adaptor, const Bytes &in, const UInt64 *outSize, UInt32 readPiece, UInt32 writePiece) {
  CRef<CPieceReader> reader(new CPieceReader(in, readPiece));
  CRef<CPieceWriter> writer(new CPieceWriter(writePiece));
  Check(adaptor->Code(reader, writer, nullptr, outSize, nullptr) == S_OK);
  return writer->Data;
}

Bytes RunPull(CFilterAdaptor *adaptor, const Bytes &in, const UInt64 *outSize, UInt32 readPiece, UInt32 pullPiece) {
  Check(adaptor->SetOutputSize(outSize) == S_OK);
  CRef<CPieceReader> reader(new CPieceReader(in, readPiece));
  adaptor->AttachInput(reader);
  Bytes out, piece(pullPiece);
  for (;;) {
    UInt32 got = 0;
    Check(adaptor->Read(piece.data(), pullPiece, &got) == S_OK);
    Check(got <= pullPiece);
    if (got == 0)
      break;
    out.insert(out.end(), piece.begin(), piece.begin() + got);
  }
  adaptor->DetachInput();
  return out;
}

Bytes RunPush(CFilterAdaptor *adaptor, const Bytes &in, const UInt64 *outSize, UInt32 pushPiece, UInt32 writePiece) {
  Check((outSize ? adaptor->SetOutputSize(outSize) : adaptor->PrepareEncode()) == S_OK);
  CRef<CPieceWriter> writer(new CPieceWriter(writePiece));
  adaptor->AttachOutput(writer);
  HRESULT result = S_OK;
  for (size_t pos = 0; pos < in.size() && result == S_OK;) {
    UInt32 size = (UInt32)(in.size() - pos < pushPiece ? in.size() - pos : pushPiece);
    UInt32 done = 0;
    result = adaptor->Write(in.data() + pos, size, &done);
    Check(done <= size);
    pos += done;
  }
  if (result == S_OK)
    result = adaptor->FinishOutput();
  Check(result == S_OK || (outSize && result == S_WRITE_CUT));
  adaptor->DetachOutput();
  return writer->Data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 6)
    return 0;
  const UInt32 which = (data[0] & 7) % 7;
  const bool limited = (data[0] & 8) != 0;
  const UInt32 distance = data[1] + 1u;
  const UInt32 repeats = data[2] % 16 + 1;
  const UInt32 readPiece = (data[3] & 15) * 97u + 1;
  const UInt32 writePiece = (data[3] >> 4) * 89u + 1;
  Bytes original;
  for (UInt32 i = 0; i < repeats; i++)
    original.insert(original.end(), data + 5, data + size);
  const UInt64 limit = original.size() * (UInt64)data[4] / 255;
  const UInt64 *outSize = limited ? &limit : nullptr;

  for (bool encoding : {false, true}) {
    Bytes expected = OneShot(which, distance, original, encoding);
    if (outSize && expected.size() > limit)
      expected.resize((size_t)limit);
    CRef<CFilterAdaptor> adaptor = NewAdaptor(which, distance, encoding);
    Check(RunCode(adaptor, original, outSize, readPiece, writePiece) == expected);
    Check(RunPull(adaptor, original, outSize, readPiece, writePiece) == expected);
    Check(RunPush(adaptor, original, outSize, readPiece, writePiece) == expected);
  }
  // Encoding then decoding through adaptors gives the data back.
  CRef<CFilterAdaptor> encoder = NewAdaptor(which, distance, true);
  CRef<CFilterAdaptor> decoder = NewAdaptor(which, distance, false);
  const Bytes encoded = RunCode(encoder, original, nullptr, readPiece, writePiece);
  Check(RunPull(decoder, encoded, nullptr, writePiece, readPiece) == original);
  return 0;
}
