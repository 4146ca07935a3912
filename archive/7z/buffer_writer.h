// CBufferWriter: an IByteWriter over a caller's buffer of fixed size. The
// header reader decodes packed headers into buffers of the declared output
// size; a coder that produces more fails with E_FAIL instead of writing past.
#pragma once

#include "common/stream_interfaces.h"

namespace NArchive {
namespace N7z {

class CBufferWriter : public IByteWriter {
 public:
  CBufferWriter(Byte *buffer, UInt64 size) : _buffer(buffer), _size(size) {}
  virtual ~CBufferWriter() = default;
  COMPONENT_ANSWERS(IByteWriter)

  HRESULT Write(const void *data, UInt32 size, UInt32 *processed) override;
  UInt64 Position() const { return _pos; }

 private:
  Byte *_buffer;
  UInt64 _size;
  UInt64 _pos = 0;
};

}  // namespace N7z
}  // namespace NArchive
