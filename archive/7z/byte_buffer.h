// An owned byte buffer with a 64-bit-capable size: header blocks, decoded
// packed headers, names and coder records. CGrowVector counts in 32 bits,
// which a header block (bounded only by the stream) may exceed.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/types.h"

namespace NArchive {
namespace N7z {

class CByteBuffer {
 public:
  CByteBuffer() = default;
  CByteBuffer(const CByteBuffer &) = delete;
  CByteBuffer &operator=(const CByteBuffer &) = delete;
  CByteBuffer(CByteBuffer &&other) noexcept : _data(other._data), _size(other._size) {
    other._data = nullptr;
    other._size = 0;
  }
  ~CByteBuffer() { delete[] _data; }

  // Replaces the content by `size` zero bytes; throws on allocation failure.
  void Alloc(std::size_t size) {
    Free();
    if (size != 0) {
      _data = new Byte[size]();
      _size = size;
    }
  }
  void CopyFrom(const Byte *data, std::size_t size) {
    Alloc(size);
    if (size != 0)
      std::memcpy(_data, data, size);
  }
  void Free() {
    delete[] _data;
    _data = nullptr;
    _size = 0;
  }

  Byte *Data() { return _data; }
  const Byte *Data() const { return _data; }
  std::size_t Size() const { return _size; }

 private:
  Byte *_data = nullptr;
  std::size_t _size = 0;
};

}  // namespace N7z
}  // namespace NArchive
