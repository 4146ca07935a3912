// Open (signature search) and the outer steps of reading the database:
// start record checks, the next-header block, packed headers and the plain
// header's top-level records. The record grammar lives in streams_info.cc
// and files_info.cc.
#include "archive/7z/header_reader.h"

#include <cstring>
#include <memory>

#include "archive/7z/buffer_writer.h"
#include "archive/7z/crc.h"
#include "archive/7z/exceptions.h"
#include "common/stream_utils.h"

namespace NArchive {
namespace N7z {

namespace {

// Start-record fields are stored low byte first.
UInt32 GetUi32(const Byte *p) {
  return (UInt32)p[0] | ((UInt32)p[1] << 8) | ((UInt32)p[2] << 16) | ((UInt32)p[3] << 24);
}
UInt64 GetUi64(const Byte *p) { return GetUi32(p) | ((UInt64)GetUi32(p + 4) << 32); }

// A candidate counts only when the signature matches and the CRC over the record's tail equals the
// stored value, so a stray signature inside other data is passed over.
bool IsStartRecord(const Byte *p) {
  return std::memcmp(p, kSignature, kSignatureSize) == 0 &&
         CrcOf(p + kStartRecordCrcFrom, kStartRecordSize - kStartRecordCrcFrom) ==
             GetUi32(p + kStartRecordCrc);
}

// Bytes read per search step: the buffer less the 32 bytes kept from the
// previous step, so that a record across two reads is still seen.
constexpr UInt32 kSearchStep = kSignatureSearchBuffer - kStartRecordSize;

}  // namespace

// ---- buffer stack ---------------------------------------------------------

void C7zHeaderReader::CBufferSwitch::Set(const Byte *data, UInt64 size, bool advanceParent) {
  // Pops the entry this switch pushed before pushing the new one, so one switch holds at most one
  // stack entry.
  Remove();
  _reader.PushBuffer(data, size, advanceParent);
  _active = true;
}

void C7zHeaderReader::CBufferSwitch::Remove() {
  if (_active) {
    _active = false;
    _reader.PopBuffer();
  }
}

void C7zHeaderReader::PushBuffer(const Byte *data, UInt64 size, bool advanceParent) {
  // The stack depth is fixed, and a header that nests deeper is treated as damaged.
  if (_numBuffers == kMaxHeaderBuffers)
    ThrowIncorrect();
  _buffers[_numBuffers] = C7zByteReader(data, size);
  _advanceParent[_numBuffers] = advanceParent;
  _numBuffers++;
}

void C7zHeaderReader::PopBuffer() {
  const C7zByteReader &top = In();
  // A window that is not read to its end sets the header-error flag but does not stop the read.
  if (!top.AtEnd())
    _headerError = true;
  const UInt64 used = top.Position();
  const bool advance = _advanceParent[_numBuffers - 1];
  _numBuffers--;
  // With advanceParent, the parent reader moves past the bytes the child used, so a child window
  // over the parent's data consumes them there.
  if (advance && _numBuffers != 0)
    In().Advance(used);
}

void C7zHeaderReader::ReleaseBuffers() {
  _numBuffers = 0;
  _externals.Clear();
}

C7zHeaderReader::~C7zHeaderReader() { ReleaseBuffers(); }

// ---- open -----------------------------------------------------------------

HRESULT C7zHeaderReader::Open(ISeekableReader *stream, const UInt64 *searchLimit) {
  _stream.Release();
  ReleaseBuffers();
  _headerError = false;

  RETURN_IF_NOT_OK(stream->Seek(0, 1, &_archiveStart));
  RETURN_IF_NOT_OK(stream->Seek(0, 2, &_streamEnd));
  RETURN_IF_NOT_OK(stream->Seek((Int64)_archiveStart, 0, nullptr));

  RETURN_IF_NOT_OK(SearchSignature(stream, searchLimit));
  _stream = stream;
  return S_OK;
}

HRESULT C7zHeaderReader::SearchSignature(ISeekableReader *stream, const UInt64 *searchLimit) {
  RETURN_IF_NOT_OK(ReadExactly(stream, _startRecord, kStartRecordSize));
  if (IsStartRecord(_startRecord))
    return S_OK;
  // A search limit of 0 allows only a start record at the current position.
  if (searchLimit && *searchLimit == 0)
    return S_FALSE;

  std::unique_ptr<Byte[]> buffer(new Byte[kSignatureSearchBuffer]);
  std::memcpy(buffer.get(), _startRecord, kStartRecordSize);
  UInt64 consumed = 0;
  for (;;) {
    UInt32 want = kSearchStep;
    // Example: with a limit of 40000 and 32736 bytes consumed, only 7264 more bytes are read.
    if (searchLimit && *searchLimit - consumed < kSearchStep) {
      want = (UInt32)(*searchLimit - consumed);
      if (want == 0)
        return S_FALSE;
    }
    UInt32 got = 0;
    RETURN_IF_NOT_OK(stream->Read(buffer.get() + kStartRecordSize, want, &got));
    if (got == 0)
      return S_FALSE;
    // Offset 0 always holds a start that was already tested: the first 32 bytes read, or the last
    // candidate of the step before.
    for (UInt32 k = 1; k <= got; k++) {
      const Byte *candidate = buffer.get() + k;
      if (candidate[0] != kSignature[0] || !IsStartRecord(candidate))
        continue;
      // Buffer offset k lies consumed + k bytes past the old archive start, because buffer[0] sits
      // at that start plus the bytes of earlier steps.
      _archiveStart += consumed + k;
      std::memcpy(_startRecord, candidate, kStartRecordSize);
      return stream->Seek((Int64)(_archiveStart + kStartRecordSize), 0, nullptr);
    }
    consumed += got;
    std::memmove(buffer.get(), buffer.get() + got, kStartRecordSize);
  }
}

// ---- read database --------------------------------------------------------

HRESULT C7zHeaderReader::ReadDatabase(C7zDatabase &db) {
  try {
    const HRESULT result = ReadDatabaseInner(db);
    if (_headerError)
      db.HeaderError = true;
    // Unsupported features, whether returned or thrown, and damaged headers all come back as
    // S_FALSE with the matching database flag set.
    if (result == E_NOTIMPL) {
      db.UnsupportedFeatureError = true;
      return S_FALSE;
    }
    return result;
  } catch (const CUnsupportedFeatureException &) {
    db.UnsupportedFeatureError = true;
    return S_FALSE;
  } catch (const CInArchiveException &) {
    db.HeaderError = true;
    return S_FALSE;
  }
}

HRESULT C7zHeaderReader::ReadDatabaseInner(C7zDatabase &db) {
  db.Clear();
  ReleaseBuffers();
  if (!_stream)
    return E_FAIL;
  if (_startRecord[kStartRecordMajorVersion] != kMajorVersion)
    return S_FALSE;

  const UInt64 nextOffset = GetUi64(_startRecord + kStartRecordNextOffset);
  const UInt64 nextSize = GetUi64(_startRecord + kStartRecordNextSize);
  const UInt32 nextCrc = GetUi32(_startRecord + kStartRecordNextCrc);
  db.IsArchive = false;
  // Either out-of-range field leaves IsArchive false, so the stream is not taken as an archive.
  if ((Int64)nextOffset < 0 || nextSize > kMaxNextHeaderSize)
    return S_FALSE;
  // A next header of size 0 with offset 0 is an empty archive and succeeds with no items.
  if (nextSize == 0) {
    if (nextOffset != 0)
      return S_FALSE;
    db.IsArchive = true;
    return S_OK;
  }
  db.IsArchive = true;

  // Both terms are below 2^63 + 2^62: the sum cannot wrap. A stream that
  // reports an end before the record it just gave counts as cut short.
  const UInt64 afterRecord = _archiveStart + kStartRecordSize;
  const UInt64 available = _streamEnd > afterRecord ? _streamEnd - afterRecord : 0;
  if (available < nextOffset + nextSize) {
    db.UnexpectedEnd = true;
    return S_FALSE;
  }
  // The seek is relative to the current position, which is just past the start record after
  // SearchSignature.
  RETURN_IF_NOT_OK(_stream->Seek((Int64)nextOffset, 1, nullptr));
  // Declared before the switch that reads them: buffers outlive the stack.
  CByteBuffer block;
  CBufferList decoded;
  block.Alloc((std::size_t)nextSize);
  RETURN_IF_NOT_OK(ReadExactly(_stream, block.Data(), nextSize));
  // A CRC mismatch throws, and ReadDatabase turns that into a header error.
  if (CrcOf(block.Data(), block.Size()) != nextCrc)
    ThrowIncorrect();

  CBufferSwitch blockSwitch(*this);
  blockSwitch.Set(block.Data(), block.Size(), false);
  const UInt64 id = In().ReadNumber();
  if (id != k7zHeader) {
    if (id != k7zEncodedHeader)
      ThrowIncorrect();
    // An encoded header is a streams record whose single decoded folder holds the real header. An
    // empty result leaves an empty database.
    RETURN_IF_NOT_OK(DecodePackedStreams(_archiveStart + kStartRecordSize, decoded));
    if (decoded.Size() == 0)
      return S_OK;
    if (decoded.Size() > 1)
      ThrowIncorrect();
    // Setting the switch again pops the block window before pushing the decoded one, so the stack
    // depth stays at one.
    blockSwitch.Set(decoded[0].Data(), decoded[0].Size(), false);
    if (In().ReadNumber() != k7zHeader)
      ThrowIncorrect();
  }
  db.IsArchive = true;
  return ReadHeader(db);
}

void C7zHeaderReader::CheckPackedOutputSize(UInt64 packStart, UInt64 packSize, UInt64 outSize) const {
  // Only bytes that are really in the stream can feed the decoder.
  const UInt64 available = packStart < _streamEnd ? _streamEnd - packStart : 0;
  const UInt64 packed = packSize < available ? packSize : available;
  // The ratio applies only when packed * 2^14 fits in 64 bits; above that, every output size
  // passes. Example: 100 packed bytes allow at most 1638400 output bytes.
  if (packed <= ~(UInt64)0 / kMaxPackedHeaderRatio && outSize > packed * kMaxPackedHeaderRatio)
    ThrowIncorrect();
}

HRESULT C7zHeaderReader::DecodePackedStreams(UInt64 base, CBufferList &out) {
  C7zDatabase folders;
  UInt64 packPos = 0;
  CGrowVector<UInt64> sizes;
  CDefinedU32Vector digests;
  // The folders of this record go into a scratch database that is dropped once decoding ends.
  ReadStreamsInfo(nullptr, folders, packPos, sizes, digests);
  if (folders.NumFolders == 0)
    return S_OK;
  if (!_decoderFactory)
    return E_NOTIMPL;
  std::unique_ptr<I7zFolderDecoder> decoder(_decoderFactory());

  // The pack position is any NUMBER: keep the start from wrapping.
  const UInt64 start = packPos <= ~(UInt64)0 - base ? base + packPos : ~(UInt64)0;
  for (UInt32 i = 0; i < folders.NumFolders; i++) {
    const UInt64 outSize = folders.GetFolderUnpackSize(i);
    const UInt64 folderOffset = folders.PackPositions[folders.FolderFirstPackStream[i]];
    const UInt64 folderStart = folderOffset <= ~(UInt64)0 - start ? start + folderOffset : ~(UInt64)0;
    CheckPackedOutputSize(folderStart, folders.GetFolderPackSize(i), outSize);

    out.Add(new CByteBuffer());
    CByteBuffer &buffer = out.Back();
    // The buffer is sized only after the ratio check has bounded outSize.
    buffer.Alloc((std::size_t)outSize);
    CRef<CBufferWriter> writer(new CBufferWriter(buffer.Data(), outSize));
    bool dataAfterEnd = false;
    const HRESULT result = decoder->Decode(_stream, start, folders, i, nullptr, writer, nullptr,
                                           dataAfterEnd, false, 1, 0);
    if (result != S_OK)
      return result;
    // Extra bytes past the declared output are accepted but mark the header as damaged.
    if (dataAfterEnd)
      _headerError = true;
    UInt32 crc = 0;
    // A folder CRC, when one is stored, must match the whole decoded buffer.
    if (folders.FolderCrcs.Get(i, crc) && CrcOf(buffer.Data(), buffer.Size()) != crc)
      ThrowIncorrect();
  }
  return S_OK;
}

HRESULT C7zHeaderReader::ReadHeader(C7zDatabase &db) {
  UInt64 id = In().ReadNumber();
  if (id == k7zArchiveProperties) {
    // Archive properties are skipped one record at a time until the end id.
    while (In().ReadNumber() != k7zEnd)
      In().SkipRecord();
    id = In().ReadNumber();
  }
  if (id == k7zAdditionalStreamsInfo) {
    // Additional streams are decoded into _externals, where the main records can reach them. They
    // stay there until ReleaseBuffers.
    RETURN_IF_NOT_OK(DecodePackedStreams(_archiveStart + kStartRecordSize, _externals));
    id = In().ReadNumber();
  }
  CGrowVector<UInt64> sizes;
  CDefinedU32Vector digests;
  if (id == k7zMainStreamsInfo) {
    UInt64 packPos = 0;
    ReadStreamsInfo(&_externals, db, packPos, sizes, digests);
    // The main streams' packed data starts packPos bytes after the start record.
    db.DataStartPosition = _archiveStart + kStartRecordSize + packPos;
    id = In().ReadNumber();
  }
  if (id == k7zFilesInfo)
    id = ReadFilesInfo(db, sizes, digests);
  db.LinkItemsToFolders();
  // Unknown trailing ids or unread bytes only set a warning; the database read so far is kept.
  if (id != k7zEnd || !In().AtEnd())
    db.UnsupportedFeatureWarning = true;
  return S_OK;
}

}  // namespace N7z
}  // namespace NArchive
