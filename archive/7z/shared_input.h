// Packed-stream readers for folders with several packed streams (BCJ2):
// their coders read the one archive stream at the same time from their own
// threads. CSharedInput remembers where the stream stands and guards it
// with a lock; each CSharedInputReader keeps its own position and seeks
// only when another reader moved the stream, so a reader that goes on
// where it stopped costs no seek.
#pragma once

#include "common/component.h"
#include "common/stream_interfaces.h"
#include "platform/threads.h"

namespace NArchive {
namespace N7z {

class CSharedInput : public IUnknown {
 public:
  // Answers the base identifier only.
  HRESULT QueryInterface(REFIID iid, void **out) override {
    *out = nullptr;
    if (!IsSameId(iid, kBaseInterfaceId))
      return E_NOINTERFACE;
    *out = static_cast<IUnknown *>(this);
    AddRef();
    return S_OK;
  }
  COMPONENT_REFCOUNT

  CRef<ISeekableReader> Stream;
  UInt64 Position = 0;  // where Stream stands
  CCriticalSection Lock;

  virtual ~CSharedInput() = default;
};

class CSharedInputReader : public IByteReader {
 public:
  COMPONENT_ANSWERS(IByteReader)

  CSharedInputReader(CSharedInput *shared, UInt64 position) : _shared(shared), _position(position) {}
  virtual ~CSharedInputReader() = default;

  HRESULT Read(void *data, UInt32 size, UInt32 *processed) override;

 private:
  CRef<CSharedInput> _shared;
  UInt64 _position;  // this reader's own position in the archive stream
};

}  // namespace N7z
}  // namespace NArchive
