// C7zHeaderReader: finds a 7z archive inside a seekable stream (it may
// start after other data, up to a search limit), loads and checks the
// next-header block, decodes a packed header through the folder decoder,
// walks the header records and fills a C7zDatabase. What goes wrong is
// classified into the database's status flags and a result code; the
// header grammar raises the two exceptions of exceptions.h, which never
// leave ReadDatabase.
#pragma once

#include "archive/7z/byte_buffer.h"
#include "archive/7z/byte_reader.h"
#include "archive/7z/database.h"
#include "archive/7z/folder_decode_seam.h"
#include "archive/7z/format.h"
#include "common/stream_interfaces.h"

namespace NArchive {
namespace N7z {

class C7zHeaderReader {
 public:
  // `decoderFactory` makes the folder decoder used for packed headers and
  // additional streams; without one such headers end as unsupported.
  explicit C7zHeaderReader(C7zFolderDecoderFactory decoderFactory = nullptr)
      : _decoderFactory(decoderFactory) {}
  ~C7zHeaderReader();
  C7zHeaderReader(const C7zHeaderReader &) = delete;
  C7zHeaderReader &operator=(const C7zHeaderReader &) = delete;

  // S_OK when a start record was found within `searchLimit` bytes after
  // the stream's current position (null: no limit); the stream then stands
  // just after it. S_FALSE when none was found; stream errors unchanged.
  HRESULT Open(ISeekableReader *stream, const UInt64 *searchLimit);

  // After a successful Open. S_OK: the database is filled (its flags may
  // still record warnings and header errors). S_FALSE: not accepted or
  // damaged, the reason is in the flags. Other codes: stream, decoder or
  // writer failures.
  HRESULT ReadDatabase(C7zDatabase &db);

  UInt64 ArchiveStart() const { return _archiveStart; }

 private:
  // Guard around every record read from a buffer other than the current
  // one: a file property window or an external-data buffer.
  class CBufferSwitch {
   public:
    explicit CBufferSwitch(C7zHeaderReader &reader) : _reader(reader) {}
    ~CBufferSwitch() { Remove(); }
    void Set(const Byte *data, UInt64 size, bool advanceParent);
    void Remove();

   private:
    C7zHeaderReader &_reader;
    bool _active = false;
  };

  using CBufferList = CPtrVector<CByteBuffer>;

  void PushBuffer(const Byte *data, UInt64 size, bool advanceParent);
  void PopBuffer();
  C7zByteReader &In() { return _buffers[_numBuffers - 1]; }
  void ReleaseBuffers();

  HRESULT SearchSignature(ISeekableReader *stream, const UInt64 *searchLimit);
  HRESULT ReadDatabaseInner(C7zDatabase &db);
  HRESULT DecodePackedStreams(UInt64 base, CBufferList &out);
  void CheckPackedOutputSize(UInt64 packStart, UInt64 packSize, UInt64 outSize) const;
  HRESULT ReadHeader(C7zDatabase &db);

  // Record grammar; `externals` is null where no external data may be used.
  void ReadStreamsInfo(const CBufferList *externals, C7zDatabase &folders, UInt64 &packPos,
                       CGrowVector<UInt64> &sizes, CDefinedU32Vector &digests);
  void ReadPackInfo(C7zDatabase &folders);
  void ReadUnpackInfo(const CBufferList *externals, C7zDatabase &folders);
  void ReadSubStreamsInfo(C7zDatabase &folders, CGrowVector<UInt64> &sizes,
                          CDefinedU32Vector &digests);
  UInt64 ReadFilesInfo(C7zDatabase &db, const CGrowVector<UInt64> &sizes,
                       const CDefinedU32Vector &digests);
  void ReadNames(C7zDatabase &db, UInt32 numItems);
  void ReadDefinedU64(UInt32 numItems, CDefinedU64Vector &out);
  void ReadDefinedU32(UInt32 numItems, CDefinedU32Vector &out);
  void ReadDigests(UInt32 count, CDefinedU32Vector &out);
  void WaitId(UInt64 id);
  void ReadExternal(CBufferSwitch &bufferSwitch, const CBufferList *externals);

  C7zFolderDecoderFactory _decoderFactory;
  CRef<ISeekableReader> _stream;
  UInt32 _numBuffers = 0;
  C7zByteReader _buffers[kMaxHeaderBuffers];
  bool _advanceParent[kMaxHeaderBuffers] = {};
  bool _headerError = false;
  UInt64 _archiveStart = 0;
  UInt64 _streamEnd = 0;
  Byte _startRecord[kStartRecordSize] = {};
  // Decoded buffers of k7zAdditionalStreamsInfo, for external data.
  CBufferList _externals;
};

}  // namespace N7z
}  // namespace NArchive
