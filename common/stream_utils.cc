/*
 * Loops that split a 64-bit request into pieces of at most kMaxPiece and call the stream until the
 * request is done, the stream ends or a call fails. ReadExactly adds the full-count check on top
 * of ReadFully.
 */
#include "common/stream_utils.h"

namespace {
constexpr UInt64 kMaxPiece = (UInt64)1 << 31;
}

HRESULT ReadFully(IByteReader *reader, void *data, UInt64 *size) {
  const UInt64 wanted = *size;
  UInt64 done = 0;
  *size = 0;
  auto *out = static_cast<Byte *>(data);
  while (done < wanted) {
    const UInt64 rest = wanted - done;
    const UInt32 piece = (UInt32)(rest < kMaxPiece ? rest : kMaxPiece);
    UInt32 got = 0;
    const HRESULT result = reader->Read(out + done, piece, &got);
    done += got;
    *size = done;
    if (result != S_OK)
      return result;
    if (got == 0)
      break;
  }
  return S_OK;
}

HRESULT ReadExactly(IByteReader *reader, void *data, UInt64 size) {
  UInt64 got = size;
  const HRESULT result = ReadFully(reader, data, &got);
  if (result != S_OK)
    return result;
  return got == size ? S_OK : S_FALSE;
}

HRESULT WriteFully(IByteWriter *writer, const void *data, UInt64 size) {
  const auto *in = static_cast<const Byte *>(data);
  while (size != 0) {
    const UInt32 piece = (UInt32)(size < kMaxPiece ? size : kMaxPiece);
    UInt32 written = 0;
    const HRESULT result = writer->Write(in, piece, &written);
    if (result != S_OK)
      return result;
    // Without this a writer that keeps accepting nothing would loop forever.
    if (written == 0)
      return E_FAIL;
    in += written;
    size -= written;
  }
  return S_OK;
}
