// What the open layer reports to while it opens an archive: the extraction
// callback implements it, so a confirmed Cancel also stops an open.
// A plain abstract class, not a component interface: it is never queried
// and its owner outlives every open.
#pragma once

#include "platform/types.h"

class IOpenWatcher {
 public:
  virtual HRESULT CheckOpenStop() = 0;
  virtual HRESULT SetOpenTotal(const UInt64 *files, const UInt64 *bytes) = 0;
  virtual HRESULT SetOpenCompleted(const UInt64 *files, const UInt64 *bytes) = 0;
  virtual HRESULT OpenFinished() = 0;

 protected:
  ~IOpenWatcher() = default;
};
