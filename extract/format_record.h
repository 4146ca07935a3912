// The constant description of one archive format and the static table in
// which formats are registered before the entry point runs. The table has
// a fixed capacity because registration happens during static
// initialisation, where nothing may fail: a registration beyond it is
// ignored.
#pragma once

#include "common/archive_interfaces.h"
#include "platform/types.h"

typedef IArchiveHandler *(*CreateHandlerFunction)();
typedef void *(*CreateWriterFunction)();
typedef UInt32 (*ArchiveProbeFunction)(const Byte *data, size_t size);

struct CFormatRecord {
  UInt16 flags;
  Byte formatId;
  Byte signatureSize;
  UInt16 signatureOffset;
  const Byte *signature;
  const char *name;
  const char *extensions;            // space-separated
  const char *additionalExtensions;  // space-separated, paired with extensions; may be null
  CreateHandlerFunction createHandler;  // a new object, count 0
  CreateWriterFunction createWriter;    // may be null
  ArchiveProbeFunction probe;           // may be null
};

constexpr UInt32 kMaxFormats = 64;

// Appends while fewer than kMaxFormats records are registered; silently
// ignores the record otherwise.
void RegisterFormat(const CFormatRecord *record);

UInt32 RegisteredFormatCount();
const CFormatRecord *RegisteredFormat(UInt32 index);
