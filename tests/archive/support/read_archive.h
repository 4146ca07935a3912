// Runs the header reader on bytes in memory and collects what a caller
// sees: the two results and the database's status flags.
#pragma once

#include "archive/7z/header_reader.h"
#include "archive/support/archive_bytes.h"
#include "archive/support/memory_stream.h"
#include "archive/support/test_folder_decoder.h"

// Every field starts at a failure value, so a step the reader never reached shows as E_FAIL or
// false rather than as success.
struct COutcome {
  HRESULT Open = E_FAIL;
  HRESULT Read = E_FAIL;
  bool IsArchive = false;
  bool HeaderError = false;
  bool UnexpectedEnd = false;
  bool Warning = false;
  bool Unsupported = false;
};

// Open runs first, and archiveStart is filled even when Open fails. ReadDatabase runs only after
// Open returns S_OK, so after a failed open Read stays E_FAIL and every flag stays false. Passing
// withDecoder as false leaves the reader with no folder decoder factory.
inline COutcome ReadArchive(const CBytes &bytes, NArchive::N7z::C7zDatabase &db,
                            const UInt64 *limit = nullptr, bool withDecoder = true,
                            UInt64 *archiveStart = nullptr) {
  CRef<CMemoryStream> stream(new CMemoryStream(bytes));
  NArchive::N7z::C7zHeaderReader reader(withDecoder ? test7z::CreateTestFolderDecoder : nullptr);
  COutcome o;
  o.Open = reader.Open(stream, limit);
  if (archiveStart)
    *archiveStart = reader.ArchiveStart();
  if (o.Open != S_OK)
    return o;
  o.Read = reader.ReadDatabase(db);
  o.IsArchive = db.IsArchive;
  o.HeaderError = db.HeaderError;
  o.UnexpectedEnd = db.UnexpectedEnd;
  o.Warning = db.UnsupportedFeatureWarning;
  o.Unsupported = db.UnsupportedFeatureError;
  return o;
}
