/*
 * Copies writes into a fixed caller buffer, cutting them at its end; a nonempty write that finds
 * no room left returns E_FAIL.
 */
#include "archive/7z/buffer_writer.h"

#include <cstring>

namespace NArchive {
namespace N7z {

HRESULT CBufferWriter::Write(const void *data, UInt32 size, UInt32 *processed) {
  const UInt64 left = _size - _pos;
  const UInt32 n = left < size ? (UInt32)left : size;
  if (n != 0)
    std::memcpy(_buffer + _pos, data, n);
  _pos += n;
  if (processed)
    *processed = n;
  return (n != 0 || size == 0) ? S_OK : E_FAIL;
}

}  // namespace N7z
}  // namespace NArchive
