/*
 * Builds the in-memory list of archive formats from the static registration table. Load empties
 * Formats, then adds one entry per record that RegisteredFormat returns, in table order. Each
 * entry gets the record's flags, id, signature fields and function pointers, a widened copy of its
 * name, and its extensions paired by position with the additional extensions. FindExtension then
 * searches one entry's pairs without regard to case.
 */
#include "extract/format_registry.h"

#include "common/text_services.h"

extern const int kFormat7zLinked;
// A reference from a kept object, so that the linker takes the 7z record's
// file (whose only job is its start-up registration) out of the library.
extern const int *const kFormat7zAnchor;
const int *const kFormat7zAnchor = &kFormat7zLinked;

namespace {

// Splits at spaces; runs of spaces give no empty parts.
void SplitAtSpaces(const char *text, CGrowVector<WString> &parts) {
  // Clearing first means a null text gives an empty list, not whatever the caller's vector held
  // before.
  parts.Clear();
  if (!text)
    return;
  WString part;
  for (const char *p = text;; p++) {
    if (*p == ' ' || *p == 0) {
      if (!part.IsEmpty()) {
        parts.Add(part);
        part.Empty();
      }
      if (*p == 0)
        return;
    } else {
      // Going through Byte keeps bytes above 127 as code points 128-255 instead of sign-extending
      // them to negative wide characters.
      part += (WChar)(Byte)*p;
    }
  }
}

}  // namespace

int CFormatInfo::FindExtension(const WString &ext) const {
  for (UInt32 i = 0; i < extensions.Size(); i++)
    if (IsEqualNoCase(extensions[i].extension.Ptr(), ext.Ptr()))
      return (int)i;
  return -1;
}

HRESULT CFormatRegistry::QueryInterface(REFIID iid, void **out) {
  *out = nullptr;
  if (!IsSameId(iid, kBaseInterfaceId))
    return E_NOINTERFACE;
  *out = static_cast<IUnknown *>(this);
  AddRef();
  return S_OK;
}

HRESULT CFormatRegistry::Load() {
  // Load can run again, and this clear keeps one entry per record instead of appending a second
  // set.
  Formats.Clear();
  for (UInt32 i = 0; i < RegisteredFormatCount(); i++) {
    const CFormatRecord &record = *RegisteredFormat(i);
    CFormatInfo &info = Formats.AddNew();
    info.flags = record.flags;
    info.formatId = record.formatId;
    info.signatureSize = record.signatureSize;
    info.signatureOffset = record.signatureOffset;
    info.createHandler = record.createHandler;
    info.probe = record.probe;
    for (const char *p = record.name; *p; p++)
      info.name += (WChar)(Byte)*p;
    CGrowVector<WString> exts, additional;
    SplitAtSpaces(record.extensions, exts);
    SplitAtSpaces(record.additionalExtensions, additional);
    for (UInt32 k = 0; k < exts.Size(); k++) {
      CFormatExt pair;
      pair.extension = exts[k];
      // Pairing is by position. For example, extensions "tar tgz" with additional "* tar" give
      // (tar, none) and (tgz, tar). Extensions past the end of the additional list get none, and
      // surplus additional parts are ignored.
      if (k < additional.Size() && !IsEqualAscii(additional[k], "*"))
        pair.additionalExtension = additional[k];
      info.extensions.Add(pair);
    }
  }
  return S_OK;
}
