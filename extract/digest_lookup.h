// Looks an item name up in a digest table.
#pragma once

#include "common/text_string.h"
#include "extract/digest_table.h"

// The table built into this program (in its own section; see digest_table.h).
extern const volatile CDigestTable kBuiltInDigestTable;

// The 64 expected digest bytes for `name`, or false when no entry has that
// name. Names match when each 16-bit unit equals the stored byte taken as
// unsigned and both end together: exact case, no folding of any kind.
bool LookupExpectedDigestIn(const volatile CDigestTable &table, const WString &name, Byte *digest);

// The same over the table built into this program.
bool LookupExpectedDigest(const WString &name, Byte *digest);
