// Progress of a write: how many bytes of item data the compressors have
// taken in so far, out of all item data in the archive.
//
// Encoders run on several threads at once (multi-block LZMA2), so reports
// arrive from any of them. One lock makes adding and announcing a single
// step: the callback is never entered twice at once and sees values that
// never decrease. A folder's encoders may take in more or less than the
// folder's size (BCJ2 codes its split streams, filters pass extra bytes),
// so reports are held to the current folder's end and the folder's end is
// reached exactly when it is done; the last announcement is the total.
#pragma once

#include <functional>

#include "platform/threads.h"
#include "platform/types.h"

namespace N7zOut {

// Called with the bytes consumed so far and the total; see above for the
// guarantees. Must not call back into the writer.
using WriteProgressFunction = std::function<void(UInt64 consumed, UInt64 total)>;

class CInputProgress {
 public:
  CInputProgress(UInt64 total, WriteProgressFunction function);

  // Announces 0 of the total before any coding, so that a display knows
  // the total at once.
  void Start();
  // The next folder has `size` bytes of item data: reports up to its end.
  void BeginFolder(UInt64 size);
  // From any encoder thread: `bytes` more of the current folder taken in.
  void Add(UInt64 bytes);
  // The current folder is written completely.
  void EndFolder();
  // Everything is written: announces the total (once, also for an empty
  // archive).
  void Finish();

 private:
  void AnnounceLocked();

  const UInt64 _total;
  const WriteProgressFunction _function;
  CCriticalSection _lock;
  UInt64 _consumed = 0;
  UInt64 _folderEnd = 0;
  UInt64 _announced = 0;
  bool _anyAnnounced = false;
};

}  // namespace N7zOut
