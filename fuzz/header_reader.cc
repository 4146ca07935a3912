// The 7z header reader on arbitrary bytes: open (signature search), read
// the database, then walk what it produced the way the handler will (folder
// parses, names, sizes). Any crash, leak, hang or oversized allocation is a
// finding; the invariants below must hold whenever the read succeeds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "archive/7z/database.h"
#include "archive/7z/exceptions.h"
#include "archive/7z/header_reader.h"
#include "common/stream_utils.h"
#include "tests/archive/support/memory_stream.h"

using namespace NArchive::N7z;

namespace {

// Packed headers of Copy-coded folders, so that the fuzzer reaches the
// decoded-header paths without the real coders.
class CCopyFolderDecoder : public I7zFolderDecoder {
 public:
  HRESULT Decode(ISeekableReader *stream, UInt64 startPosition, const C7zDatabase &source,
                 UInt32 folderIndex, const UInt64 *, IByteWriter *output, IRatioProgress *,
                 bool &dataAfterEnd, bool, UInt32, UInt64) override {
    dataAfterEnd = false;
    C7zFolder folder;
    source.ParseFolder(folderIndex, folder);
    if (folder.Coders.Size() != 1 || folder.PackStreams.Size() != 1 || folder.Coders[0].MethodId != 0)
      return E_NOTIMPL;
    const UInt32 first = source.FolderFirstPackStream[folderIndex];
    const UInt64 packSize = source.PackPositions[first + 1] - source.PackPositions[first];
    const UInt64 outSize = source.GetFolderUnpackSize(folderIndex);
    if (packSize < outSize)
      return S_FALSE;
    dataAfterEnd = packSize > outSize;
    RETURN_IF_NOT_OK(stream->Seek((Int64)(startPosition + source.PackPositions[first]), 0, nullptr));
    std::vector<Byte> data((size_t)outSize);
    RETURN_IF_NOT_OK(ReadExactly(stream, data.data(), outSize));
    return WriteFully(output, data.data(), outSize);
  }
};

I7zFolderDecoder *CreateCopyDecoder() { return new CCopyFolderDecoder(); }

void Check(bool condition) {
  if (!condition)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  CRef<CMemoryStream> stream(new CMemoryStream(std::vector<Byte>(data, data + size)));
  C7zHeaderReader reader(CreateCopyDecoder);
  const UInt64 limit = 1 << 20;
  if (reader.Open(stream, &limit) != S_OK)
    return 0;
  C7zDatabase db;
  if (reader.ReadDatabase(db) != S_OK)
    return 0;

  const UInt32 numItems = db.NumItems();
  Check(db.IsArchive);
  Check(db.ItemFolder.Size() == numItems);
  Check(db.FolderStartItem.Size() == db.NumFolders);
  Check(db.NameOffsets.IsEmpty() || db.NameOffsets.Size() == numItems + 1);
  Check(db.IsAnti.IsEmpty() || db.IsAnti.Size() == numItems);
  for (UInt32 f = 0; f < db.NumFolders; f++) {
    Check(db.FolderFirstPackStream[f + 1] <= db.NumPackStreams);
    Check(db.FolderMainCoder[f] < db.FolderFirstCoder[f + 1] - db.FolderFirstCoder[f]);
    (void)db.GetFolderUnpackSize(f);
    (void)db.GetFolderPackSize(f);
    C7zFolder folder;
    try {
      db.ParseFolder(f, folder);
    } catch (const CInArchiveException &) {
      __builtin_trap();  // records that passed the reader always parse
    }
  }
  UInt64 dataSize = 0;
  for (UInt32 i = 0; i < numItems; i++) {
    const Byte *name = nullptr;
    UInt64 units = 0;
    if (db.GetName(i, name, units))
      Check(units >= 1 && name[(units - 1) * 2] == 0 && name[(units - 1) * 2 + 1] == 0);
    const C7zFileItem &item = db.Items[i];
    Check(item.HasStream || item.Size == 0);
    Check(item.HasStream || db.ItemFolder[i] == kNoFolder || i >= db.FolderStartItem[db.ItemFolder[i]]);
    dataSize += item.Size;
  }
  (void)dataSize;
  return 0;
}
