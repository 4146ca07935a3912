// A reader that passes at most a fixed number of bytes of another reader:
// each packed stream of a folder is read through one, so a coder never
// reads into the next packed stream.
#pragma once

#include "common/component.h"
#include "common/stream_interfaces.h"

namespace NArchive {
namespace N7z {

class CLimitedReader : public IByteReader {
 public:
  COMPONENT_ANSWERS(IByteReader)

  CLimitedReader(IByteReader *inner, UInt64 limit) : _inner(inner), _limit(limit) {}
  virtual ~CLimitedReader() = default;

  HRESULT Read(void *data, UInt32 size, UInt32 *processed) override;

 private:
  CRef<IByteReader> _inner;
  UInt64 _limit;
  UInt64 _position = 0;  // bytes passed so far
};

}  // namespace N7z
}  // namespace NArchive
