/*
 * Finds the digest-table section of a PE stub and fills it with file names and digests.
 * FindDigestTable follows the MZ header to the PE header and searches the section table for
 * kDigestSectionName, checks the magic, and returns the table's file offset. WriteDigestTable
 * validates the entries with CheckDigestEntries, then copies a complete CDigestTable over the
 * image at that offset. Each stored byte is a pair A and B with A^B equal to the value. A is drawn
 * from CMask, and unused positions hold A equal to B, so their value is zero.
 */
#include "tools/packer/digest_table_writer.h"

#include <cstddef>
#include <cstring>
#include <set>

namespace {

// Both readers assume the caller has already checked that the bytes lie inside b.
UInt32 Get32(const std::vector<Byte> &b, size_t at) {
  return (UInt32)b[at] | ((UInt32)b[at + 1] << 8) | ((UInt32)b[at + 2] << 16) | ((UInt32)b[at + 3] << 24);
}
UInt16 Get16(const std::vector<Byte> &b, size_t at) { return (UInt16)(b[at] | (b[at + 1] << 8)); }

// A small deterministic mask generator (xorshift64*): the masks only keep
// plain names out of the file; they need not be secret.
struct CMask {
  UInt64 state;
  // Each call runs one xorshift step, multiplies, and returns the top byte. The same seed always
  // gives the same sequence.
  explicit CMask(UInt64 seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  Byte Next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return (Byte)((state * 0x2545F4914F6CDD1Dull) >> 56);
  }
};

}  // namespace

bool FindDigestTable(const std::vector<Byte> &image, size_t *offset, std::string *error) {
  if (image.size() < 0x40 || image[0] != 'M' || image[1] != 'Z') {
    *error = "the stub is not a Windows executable (no MZ header)";
    return false;
  }
  // The PE header offset is read from 0x3C. Requiring pe to be at most size minus 24 keeps the
  // signature and the 20-byte file header inside the image.
  const size_t pe = Get32(image, 0x3C);
  if (pe > image.size() - 24 || std::memcmp(&image[pe], "PE\0\0", 4) != 0) {
    *error = "the stub is not a Windows executable (no PE header)";
    return false;
  }
  const UInt16 sectionCount = Get16(image, pe + 6);
  const UInt16 optionalSize = Get16(image, pe + 20);
  // The section table follows the 24 bytes and the optional header, with one 40-byte entry per
  // section.
  const size_t table = pe + 24 + optionalSize;
  if (table + (size_t)sectionCount * 40 > image.size()) {
    *error = "the stub's section table is cut short";
    return false;
  }
  for (UInt16 i = 0; i < sectionCount; i++) {
    const size_t s = table + (size_t)i * 40;
    if (std::memcmp(&image[s], kDigestSectionName, 8) != 0)
      continue;
    // The raw data size is read at +16 and the raw data pointer at +20. The check below compares
    // rawSize with size minus rawStart so that the sum cannot overflow.
    const size_t rawSize = Get32(image, s + 16);
    const size_t rawStart = Get32(image, s + 20);
    if (rawStart > image.size() || rawSize > image.size() - rawStart || rawSize < sizeof(CDigestTable)) {
      *error = "the stub's digest table section is too small";
      return false;
    }
    // The table is the first object of its section; the magic confirms it.
    if (std::memcmp(&image[rawStart], kDigestTableMagic, sizeof(kDigestTableMagic)) != 0) {
      *error = "the stub's digest table has an unknown layout";
      return false;
    }
    *offset = rawStart;
    return true;
  }
  *error = "the stub has no digest table section (" QF_DIGEST_SECTION ")";
  return false;
}

// Rejects more than kMaxDigestEntries entries, characters 0 or above 255 (the table stores one
// byte each), names repeated exactly, and names whose combined length exceeds kDigestNameCapacity.
bool CheckDigestEntries(const std::vector<CDigestEntry> &entries, std::string *error) {
  if (entries.size() > kMaxDigestEntries) {
    *error = "more than " + std::to_string(kMaxDigestEntries) + " files: the stub verifies at most " +
             std::to_string(kMaxDigestEntries);
    return false;
  }
  size_t total = 0;
  std::set<std::u16string> seen;
  for (const CDigestEntry &e : entries) {
    for (char16_t c : e.Name)
      if (c >= 256 || c == 0) {
        *error = "a file name holds a character the stub's table cannot store (only U+0001 to U+00FF)";
        return false;
      }
    if (!seen.insert(e.Name).second) {
      *error = "two files have the same name";
      return false;
    }
    total += e.Name.size();
  }
  if (total > kDigestNameCapacity) {
    *error = "the file names are too long together: " + std::to_string(total) + " characters, the stub's table holds " +
             std::to_string(kDigestNameCapacity);
    return false;
  }
  return true;
}

bool WriteDigestTable(std::vector<Byte> &image, size_t offset, const std::vector<CDigestEntry> &entries,
                      std::string *error) {
  if (!CheckDigestEntries(entries, error))
    return false;
  if (offset > image.size() || image.size() - offset < sizeof(CDigestTable)) {
    *error = "the digest table lies outside the stub";
    return false;
  }
  CDigestTable table;
  std::memset(&table, 0, sizeof(table));
  std::memcpy(table.Magic, kDigestTableMagic, sizeof(table.Magic));
  // Names sit back to back in one array, with NameLengths marking the boundaries. Example: "ab"
  // and "c" take positions 0-1 and 2, with lengths 2 and 1.
  CMask nameMask(1), digestMask(2);
  size_t at = 0;
  for (size_t i = 0; i < kMaxDigestEntries; i++) {
    if (i < entries.size()) {
      const CDigestEntry &e = entries[i];
      table.NameLengths[i] = (UInt32)e.Name.size();
      for (char16_t c : e.Name) {
        const Byte m = nameMask.Next();
        table.NamesA[at] = m;
        table.NamesB[at] = (Byte)(m ^ (Byte)c);
        at++;
      }
    }
    // All kMaxDigestEntries digest slots get masks; unused slots store the value 0.
    for (UInt32 k = 0; k < kDigestSize; k++) {
      const Byte m = digestMask.Next();
      const Byte value = i < entries.size() ? entries[i].Digest[k] : 0;
      table.DigestsA[i * kDigestSize + k] = m;
      table.DigestsB[i * kDigestSize + k] = (Byte)(m ^ value);
    }
  }
  // The unused tail of the name arrays gets masks too, so the table's size
  // says nothing about the names.
  for (; at < kDigestNameCapacity; at++) {
    const Byte m = nameMask.Next();
    table.NamesA[at] = m;
    table.NamesB[at] = m;
  }
  // The whole struct is copied as raw bytes, so its in-memory layout is what the stub reads.
  std::memcpy(&image[offset], &table, sizeof(table));
  return true;
}
