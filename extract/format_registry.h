// The registry of archive formats that the driver creates and loads: one
// entry per registered format record, in registration order, with the
// name and extensions widened for the open logic.
#pragma once

#include "common/component.h"
#include "common/text_string.h"
#include "common/vectors.h"
#include "extract/format_record.h"

struct CFormatExt {
  WString extension;
  WString additionalExtension;
};

struct CFormatInfo {
  UInt16 flags = 0;
  Byte formatId = 0;
  Byte signatureSize = 0;
  UInt16 signatureOffset = 0;
  CreateHandlerFunction createHandler = nullptr;
  ArchiveProbeFunction probe = nullptr;
  WString name;
  CGrowVector<CFormatExt> extensions;

  // Index of the first extension equal to `ext` ignoring case, or -1.
  int FindExtension(const WString &ext) const;
};

class CFormatRegistry : public IUnknown {
 public:
  // Only the base identifier.
  HRESULT QueryInterface(REFIID iid, void **out) override;
  COMPONENT_REFCOUNT

  virtual ~CFormatRegistry() = default;

  // Rebuilds the entries from the static table; always S_OK.
  HRESULT Load();

  CPtrVector<CFormatInfo> Formats;
};
