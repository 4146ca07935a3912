#include "compress/lzma2_input.h"

namespace NCompress {

bool CLzma2Input::Next(const uint8_t **data, size_t *size) {
  if (nextPrefix_ < numPrefix_) {
    *data = prefix_[nextPrefix_].Data;
    *size = prefix_[nextPrefix_].Size;
    nextPrefix_++;
    return true;
  }
  *data = buffer_;
  *size = 0;
  if (ended_) return false;
  size_t got = bufferSize_;
  const int res = reader_->Read(reader_, buffer_, &got);
  if (res != 0) {
    // After a failed read no further read is made; what it delivered counts.
    ended_ = true;
    readResult_ = res;
    *size = got;
    return got != 0;
  }
  if (got == 0) {
    ended_ = true;
    return false;
  }
  *size = got;
  return true;
}

}  // namespace NCompress
