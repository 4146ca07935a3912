/*
 * Serializes reads of the shared stream under its lock, seeking first whenever another reader left
 * the stream at a different position.
 */
#include "archive/7z/shared_input.h"

namespace NArchive {
namespace N7z {

HRESULT CSharedInputReader::Read(void *data, UInt32 size, UInt32 *processed) {
  if (processed)
    *processed = 0;
  CCriticalSectionLock lock(_shared->Lock);
  if (_position != _shared->Position) {
    RETURN_IF_NOT_OK(_shared->Stream->Seek((Int64)_position, 0, nullptr));
    _shared->Position = _position;
  }
  UInt32 got = 0;
  const HRESULT result = _shared->Stream->Read(data, size, &got);
  _position += got;
  // Both positions advance by the bytes received, even when the read fails, so the next reader's
  // seek check stays correct.
  _shared->Position += got;
  if (processed)
    *processed = got;
  return result;
}

}  // namespace N7z
}  // namespace NArchive
