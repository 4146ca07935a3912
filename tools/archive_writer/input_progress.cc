// Progress of a write (see input_progress.h).
#include "tools/archive_writer/input_progress.h"

#include <utility>

namespace N7zOut {

CInputProgress::CInputProgress(UInt64 total, WriteProgressFunction function)
    : _total(total), _function(std::move(function)) {}

void CInputProgress::Start() {
  CCriticalSectionLock hold(_lock);
  AnnounceLocked();
}

void CInputProgress::BeginFolder(UInt64 size) {
  CCriticalSectionLock hold(_lock);
  // Stores the total and callback only; nothing is announced until Start, Add, EndFolder or Finish
  // is called.
  _folderEnd = _consumed + size;
  // Clamped so that folder sizes summing past the total never let reports exceed the total.
  if (_folderEnd > _total)
    _folderEnd = _total;
}

void CInputProgress::Add(UInt64 bytes) {
  // Returns before taking the lock when there is no callback, so encoder threads pay nothing for
  // progress.
  if (!_function)
    return;
  CCriticalSectionLock hold(_lock);
  const UInt64 room = _folderEnd - _consumed;
  // Bytes past the folder's end are dropped: with 100 consumed and the end at 150, Add(80) moves
  // only to 150.
  _consumed += bytes < room ? bytes : room;
  AnnounceLocked();
}

void CInputProgress::EndFolder() {
  CCriticalSectionLock hold(_lock);
  _consumed = _folderEnd;
  AnnounceLocked();
}

void CInputProgress::Finish() {
  CCriticalSectionLock hold(_lock);
  _consumed = _total;
  AnnounceLocked();
}

// Only changes are announced: a caller redrawing on every call would
// otherwise redraw for nothing.
void CInputProgress::AnnounceLocked() {
  // The first call always announces, even at 0, so Start reports the total at once.
  if (!_function || (_anyAnnounced && _consumed == _announced))
    return;
  _anyAnnounced = true;
  _announced = _consumed;
  _function(_consumed, _total);
}

}  // namespace N7zOut
