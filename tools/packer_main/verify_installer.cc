/*
 * Reopens a written installer and opens it with the 7z handler, which searches only the first
 * kStubSearchLimit bytes for the archive. It then extracts through CVerifyCallback: GetStream
 * gives each extracted non-directory item a fresh CDigestWriter that SHA-512 hashes its output,
 * and SetItemResult finalizes that hash and checks it against the item's path in the expected
 * table. The callback's first failure is kept in Error and returned through *error, and the count
 * of matched items must equal the table size.
 */
#include "tools/packer_main/verify_installer.h"

#include <cstring>
#include <map>

#include "archive/7z/handler_factory.h"
#include "common/prop_value.h"
#include "common/property_ids.h"
#include "platform/sha512.h"
#include "tools/common/std_file_streams.h"
#include "tools/common/utf8_text.h"

namespace {

// 8u << 20 is 8 * 1048576 bytes, the 8 MiB named in the open error message.
constexpr UInt64 kStubSearchLimit = 8u << 20;

// Hashes what the handler writes for each item, as the stub's verified
// output file does.
class CDigestWriter : public IByteWriter {
 public:
  COMPONENT_ANSWERS(IByteWriter)
  CSha512 Hash;
  HRESULT Write(const void *data, UInt32 size, UInt32 *processed) override {
    if (processed)
      *processed = 0;
    // If hashing fails, *processed stays 0 and the handler gets E_FAIL.
    if (!Hash.Update(data, size))
      return E_FAIL;
    if (processed)
      *processed = size;
    return S_OK;
  }
};

class CVerifyCallback : public IExtractCallback {
 public:
  COMPONENT_REFCOUNT
  HRESULT QueryInterface(REFIID iid, void **out) override {
    *out = nullptr;
    if (!IsSameId(iid, kBaseInterfaceId))
      return E_NOINTERFACE;
    *out = static_cast<IExtractCallback *>(this);
    AddRef();
    return S_OK;
  }
  CVerifyCallback(IArchiveHandler *handler, const std::vector<CDigestEntry> &expected)
      : _handler(handler), _expected(expected) {}

  HRESULT SetTotal(UInt64) override { return S_OK; }
  HRESULT SetCompleted(const UInt64 *) override { return S_OK; }
  HRESULT GetStream(UInt32 index, IByteWriter **out, Int32 mode) override {
    *out = nullptr;
    PROPVARIANT v;
    std::memset(&v, 0, sizeof(v));
    RETURN_IF_NOT_OK(_handler->GetProperty(index, kItemPropPath, &v));
    _name.clear();
    if (v.vt == VT_BSTR)
      _name.assign(reinterpret_cast<const char16_t *>(v.bstrVal), SysStringLen(v.bstrVal));
    ClearPropValue(&v);
    std::memset(&v, 0, sizeof(v));
    RETURN_IF_NOT_OK(_handler->GetProperty(index, kItemPropIsDir, &v));
    const bool isDir = v.vt == VT_BOOL && v.boolVal;
    // Directories and other extract modes get no stream, and the writer is released so
    // SetItemResult skips the item.
    if (isDir || mode != kExtractModeExtract) {
      _writer.Release();
      return S_OK;
    }
    _writer = new CDigestWriter;
    if (!_writer->Hash.Init())
      return E_FAIL;
    *out = _writer.Get();
    _writer->AddRef();
    return S_OK;
  }
  HRESULT PrepareItem(Int32) override { return S_OK; }
  // Runs after the item's data has been written; a null _writer marks an item that had no stream.
  HRESULT SetItemResult(Int32 result) override {
    if (!_writer)
      return S_OK;
    if (result != kItemResultOk) {
      Error = "item " + ToUtf8(reinterpret_cast<const WChar *>(_name.data()), _name.size()) + " does not decode";
      return E_FAIL;
    }
    Byte digest[64];
    UInt32 length = 0;
    if (!_writer->Hash.Final(digest, &length))
      return E_FAIL;
    _writer.Release();
    // Linear search by exact UTF-16 path; the first entry with that name decides the result.
    for (const CDigestEntry &e : _expected) {
      if (e.Name == _name) {
        if (std::memcmp(e.Digest, digest, 64) != 0) {
          Error = "digest mismatch for " + ToUtf8(reinterpret_cast<const WChar *>(_name.data()), _name.size());
          return E_FAIL;
        }
        Checked++;
        return S_OK;
      }
    }
    Error = "item not in the digest table: " + ToUtf8(reinterpret_cast<const WChar *>(_name.data()), _name.size());
    return E_FAIL;
  }

  std::string Error;
  size_t Checked = 0;

 private:
  CRef<IArchiveHandler> _handler;
  const std::vector<CDigestEntry> &_expected;
  CRef<CDigestWriter> _writer;
  std::u16string _name;
};

}  // namespace

bool VerifyInstaller(const std::string &path, const std::vector<CDigestEntry> &expected, std::string *error) {
  std::FILE *file = OpenToolFile(path, false);
  if (!file) {
    *error = "cannot reopen the installer";
    return false;
  }
  CRef<ISeekableReader> stream(new CStdFileReader(file));
  CRef<IArchiveHandler> handler(Create7zHandler());
  const UInt64 limit = kStubSearchLimit;
  if (!handler || handler->Open(stream, &limit, nullptr) != S_OK) {
    *error = "the stub's reader does not find the archive within its first 8 MiB";
    return false;
  }
  CRef<CVerifyCallback> callback(new CVerifyCallback(handler, expected));
  // Null indices with count 0xFFFFFFFF asks for every item, as in the 7-Zip convention.
  const HRESULT result = handler->Extract(nullptr, 0xFFFFFFFF, 0, callback);
  if (result != S_OK) {
    *error = callback->Error.empty() ? "extraction failed" : callback->Error;
    return false;
  }
  // A table entry with no matching archive item leaves Checked short of the table size.
  if (callback->Checked != expected.size()) {
    *error = "not every file of the table was found in the archive";
    return false;
  }
  return true;
}
