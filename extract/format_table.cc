#include "extract/format_record.h"

namespace {

// Zero-initialised before any static constructor runs, so registrations
// from initialisers in any order find it ready.
const CFormatRecord *g_formats[kMaxFormats];
UInt32 g_formatCount;

}  // namespace

void RegisterFormat(const CFormatRecord *record) {
  if (g_formatCount < kMaxFormats)
    g_formats[g_formatCount++] = record;
}

UInt32 RegisteredFormatCount() { return g_formatCount; }
const CFormatRecord *RegisteredFormat(UInt32 index) { return g_formats[index]; }
