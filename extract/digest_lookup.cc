#include "extract/digest_lookup.h"

// The table lives in its own section and is written by the packer after the
// build. It is volatile so that the compiler cannot fold the zeros it holds
// at build time into constants (which would make every lookup fail, or be
// optimised away), whatever the packer later writes.
__attribute__((section(QF_DIGEST_SECTION), used)) const volatile CDigestTable kBuiltInDigestTable = {
    {'Q', 'F', '-', 'D', 'I', 'G', 'E', 'S', 'T', 'S', '-', 'V', '1', 0, 0, 0}, {}, {}, {}, {}, {}};

bool LookupExpectedDigestIn(const volatile CDigestTable &table, const WString &name, Byte *digest) {
  UInt32 start = 0;
  for (UInt32 entry = 0; entry < kMaxDigestEntries; entry++) {
    const UInt32 length = table.NameLengths[entry];
    // A table written by a faulty packer must not send us past the arrays.
    if (length > kDigestNameCapacity - start)
      return false;
    bool equal = length == name.Len();
    for (UInt32 i = 0; equal && i < length; i++) {
      const Byte stored = (Byte)(table.NamesA[start + i] ^ table.NamesB[start + i]);
      equal = (UInt32)name[i] == stored;
    }
    if (equal) {
      for (UInt32 i = 0; i < kDigestSize; i++)
        digest[i] = (Byte)(table.DigestsA[entry * kDigestSize + i] ^ table.DigestsB[entry * kDigestSize + i]);
      return true;
    }
    start += length;
  }
  return false;
}

bool LookupExpectedDigest(const WString &name, Byte *digest) {
  return LookupExpectedDigestIn(kBuiltInDigestTable, name, digest);
}
