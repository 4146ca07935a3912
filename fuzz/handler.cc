// The 7z handler on arbitrary bytes: open, read the item properties, then
// extract every item in test mode through the real folder decoder and
// coders. Any crash, leak, hang or runaway allocation is a finding.
//
// Decoding needs as much memory as the archive's coders ask for (an LZMA
// dictionary may legitimately be 4 GiB), so folders whose coders ask for
// more than kMaxDictionary are opened and listed but not extracted: a big
// allocation there is the format's rule, not a fault.
#include <cstddef>
#include <cstdint>

#include "archive/7z/database.h"
#include "archive/7z/exceptions.h"
#include "archive/7z/handler.h"
#include "common/property_ids.h"
#include "tests/archive/support/memory_stream.h"

using namespace NArchive::N7z;

namespace {

constexpr UInt64 kMaxDictionary = (UInt64)16 << 20;
constexpr UInt64 kMethodLzma = 0x030101;
constexpr UInt64 kMethodLzma2 = 0x21;

// Test mode: no streams, every call accepted.
class CTestCallback : public IExtractCallback {
 public:
  HRESULT QueryInterface(REFIID iid, void **out) override {
    *out = nullptr;
    if (!IsSameId(iid, kBaseInterfaceId))
      return E_NOINTERFACE;
    *out = static_cast<IExtractCallback *>(this);
    AddRef();
    return S_OK;
  }
  COMPONENT_REFCOUNT
  HRESULT SetTotal(UInt64) override { return S_OK; }
  HRESULT SetCompleted(const UInt64 *) override { return S_OK; }
  HRESULT GetStream(UInt32 index, IByteWriter **out, Int32) override {
    *out = nullptr;
    return S_OK;
  }
  HRESULT PrepareItem(Int32) override { return S_OK; }
  HRESULT SetItemResult(Int32) override { return S_OK; }
};

UInt64 DictionaryOf(const C7zCoderRecord &coder) {
  const CGrowVector<Byte> &p = coder.Props;
  if (coder.MethodId == kMethodLzma && p.Size() >= 5)
    return p[1] | ((UInt64)p[2] << 8) | ((UInt64)p[3] << 16) | ((UInt64)p[4] << 24);
  if (coder.MethodId == kMethodLzma2 && p.Size() >= 1)
    return p[0] >= 40 ? ~(UInt64)0 : (UInt64)(2 | (p[0] & 1)) << (p[0] / 2 + 11);
  return 0;
}

bool FoldersFitMemory(const C7zDatabase &db) {
  for (UInt32 f = 0; f < db.NumFolders; f++) {
    C7zFolder folder;
    try {
      db.ParseFolder(f, folder);
    } catch (const CInArchiveException &) {
      continue;  // extract reports it as a data error
    }
    for (UInt32 c = 0; c < folder.Coders.Size(); c++)
      if (DictionaryOf(folder.Coders[c]) > kMaxDictionary)
        return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  CRef<C7zHandler> handler(new C7zHandler());
  handler->ThreadCount = 2;
  handler->MemoryLimit = (UInt64)64 << 20;
  CRef<CMemoryStream> stream(new CMemoryStream(std::vector<Byte>(data, data + size)));
  if (handler->Open(stream, nullptr, nullptr) != S_OK)
    return 0;
  UInt32 count = 0;
  handler->GetItemCount(&count);
  for (UInt32 i = 0; i < count; i++) {
    for (UInt32 id : {kItemPropPath, kItemPropIsDir, kItemPropSize, kItemPropPackSize, kItemPropAttrib,
                      kItemPropMTime, kItemPropEncrypted, kItemPropCrc, kItemPropIsAnti}) {
      PROPVARIANT v;
      handler->GetProperty(i, id, &v);
      ClearVariantRecord(&v);
    }
  }
  if (!FoldersFitMemory(handler->Database()))
    return 0;
  CRef<CTestCallback> callback(new CTestCallback());
  handler->Extract(nullptr, 0xFFFFFFFF, 1, callback);
  return 0;
}
