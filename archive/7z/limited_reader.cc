/*
 * Cuts each read to the bytes left before the limit, and counts only the bytes actually delivered.
 */
#include "archive/7z/limited_reader.h"

namespace NArchive {
namespace N7z {

HRESULT CLimitedReader::Read(void *data, UInt32 size, UInt32 *processed) {
  const UInt64 left = _limit - _position;
  if (size > left)
    size = (UInt32)left;
  UInt32 got = 0;
  HRESULT result = S_OK;
  // At the limit the inner reader is not called: zero bytes are reported with S_OK.
  if (size != 0) {
    result = _inner->Read(data, size, &got);
    _position += got;
  }
  if (processed)
    *processed = got;
  return result;
}

}  // namespace N7z
}  // namespace NArchive
