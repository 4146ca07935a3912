// The built-in table of expected SHA-512 digests, one per file item name.
//
// The stub carries the table in a PE section of its own (kDigestSectionName)
// with a fixed capacity, so that the packer can write a build's names and
// digests into a prebuilt stub without a compiler: it finds the section
// through the PE section table, checks kDigestTableMagic and overwrites the
// rest. Names and digests are each stored as two arrays whose exclusive-or
// gives the value, so the plain names never stand in the file.
//
// This header is shared by the stub and the packer; it holds layout only.
#pragma once

#include "platform/types.h"

constexpr UInt32 kMaxDigestEntries = 20;
constexpr UInt32 kDigestSize = 64;
// Bytes for all 20 names together (each array). Item paths of an installer
// payload are short; 4 KiB keeps the stub small and still allows 20 names of
// 204 bytes each.
constexpr UInt32 kDigestNameCapacity = 4096;

// ".qfdig" padded: PE section names are at most 8 bytes.
#define QF_DIGEST_SECTION ".qfdig"
constexpr char kDigestSectionName[8] = {'.', 'q', 'f', 'd', 'i', 'g', 0, 0};

// Identifies the table inside its section (and a layout version).
constexpr char kDigestTableMagic[16] = {'Q', 'F', '-', 'D', 'I', 'G', 'E', 'S',
                                        'T', 'S', '-', 'V', '1', 0, 0, 0};

struct CDigestTable {
  char Magic[16];
  UInt32 NameLengths[kMaxDigestEntries];  // in bytes
  Byte NamesA[kDigestNameCapacity];       // name byte = NamesA[i] ^ NamesB[i]
  Byte NamesB[kDigestNameCapacity];
  Byte DigestsA[kMaxDigestEntries * kDigestSize];  // entry i at 64 * i
  Byte DigestsB[kMaxDigestEntries * kDigestSize];
};

static_assert(sizeof(CDigestTable) == 16 + 4 * 20 + 2 * 4096 + 2 * 1280, "the packer relies on this layout");
