// What the header reader needs from the folder decoder: "decode folder i of
// these folder arrays into this writer". The header reader decodes packed
// headers and additional-streams buffers through it; C7zFolderDecoder
// implements it, and tests plug in small doubles.
#pragma once

#include "common/coder_interfaces.h"
#include "common/stream_interfaces.h"

namespace NArchive {
namespace N7z {

class C7zDatabase;

class I7zFolderDecoder {
 public:
  virtual ~I7zFolderDecoder() = default;
  // Decodes folder `folderIndex` of `source`, whose packed stream 0 lies at
  // `startPosition` of `stream`. `unpackSizeLimit` (optional) decodes only
  // the first bytes of the folder. Results: S_OK, S_FALSE (data error),
  // E_NOTIMPL (the folder cannot be decoded), E_FAIL and stream errors.
  virtual HRESULT Decode(ISeekableReader *stream, UInt64 startPosition, const C7zDatabase &source,
                         UInt32 folderIndex, const UInt64 *unpackSizeLimit, IByteWriter *output,
                         IRatioProgress *progress, bool &dataAfterEnd, bool multiThreaded,
                         UInt32 numThreads, UInt64 memoryLimit) = 0;
};

// Creates a decoder for one read of packed streams; the caller deletes it.
using C7zFolderDecoderFactory = I7zFolderDecoder *(*)();

}  // namespace N7z
}  // namespace NArchive
