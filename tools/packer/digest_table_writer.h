// Writes a build's item names and SHA-512 digests into the digest table of
// a prebuilt stub image (no compiler needed at pack time).
#pragma once

#include <string>
#include <vector>

#include "extract/digest_table.h"

struct CDigestEntry {
  std::u16string Name;  // the item path exactly as the archive reports it
  Byte Digest[kDigestSize];
};

// Finds the table section in a PE image and returns the file offset of the
// table, or an error text.
bool FindDigestTable(const std::vector<Byte> &image, size_t *offset, std::string *error);

// Checks the entries against what the stub can verify: at most 20 entries,
// distinct names, each unit below 256 (the table stores one byte per
// unit), and all names together within the table's capacity.
bool CheckDigestEntries(const std::vector<CDigestEntry> &entries, std::string *error);

// Writes the entries into the table at `offset` (found by FindDigestTable).
// The two arrays of each value are filled with a mask derived from the
// value's position, so the same input gives the same installer.
bool WriteDigestTable(std::vector<Byte> &image, size_t offset, const std::vector<CDigestEntry> &entries,
                      std::string *error);
