// A fresh folder inside the temporary-files folder, named by a prefix and
// eight hexadecimal digits, removed with everything in it by Remove or the
// destructor.
#pragma once

#include "common/text_string.h"

class CTempFolder {
 public:
  CTempFolder() = default;
  CTempFolder(const CTempFolder &) = delete;
  CTempFolder &operator=(const CTempFolder &) = delete;
  ~CTempFolder() { Remove(); }

  // Removes a folder created before, then creates a new one.
  bool Create(const WChar *prefix);
  // Deletes the folder tree; the object forgets the folder only when that
  // worked.
  bool Remove();

  bool IsCreated() const { return _created; }
  const WString &Path() const { return _path; }  // no trailing separator

 private:
  bool _created = false;
  WString _path;
};

// The 8 name digits of a seed: upper-case hexadecimal, lowest 4 bits first.
WString TempNameDigits(UInt32 seed);

// Creates `prefixPath` + digits for the seed, advancing the seed by
// tickSource() + 2 (1 when that wraps to 0) after each attempt; at most 100
// attempts, existing names skipped without a create call. `path` is empty
// on failure (last error ERROR_ALREADY_EXISTS when every name was taken).
bool CreateNumberedFolder(const WString &prefixPath, UInt32 seed, UInt32 (*tickSource)(), WString &path);
