/*
 * Carries out the scripted fake archive handler and its registration as the "fake" format, plus
 * the file helpers of the extraction tests. Every handler made through the registered format
 * follows the global g_fakeScript: Open counts calls and records the search limit, GetProperty
 * reports each scripted item, and Extract drives the engine's callback through progress steps, one
 * stream per item and the item results. Tests reset the script in SetUp before using it.
 * FillBuiltInDigests writes the digest table in the masked form the engine reads.
 */
#include "fake_archive.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/file_system.h"
#include "common/property_ids.h"
#include "common/stream_utils.h"
#include "extract/digest_lookup.h"
#include "extract/format_record.h"
#include "platform/sha512.h"

CFakeScript g_fakeScript;

// Only the first 7 bytes decide. "FAKEARC" opens; "FAKEBAD" is the format's archive with a header
// error, and S_FALSE. Anything shorter or different is not an archive. A null search limit is
// recorded as 0.
HRESULT CFakeHandler::Open(ISeekableReader *stream, const UInt64 *searchLimit, IOpenCallback *) {
  _script.openCalls++;
  _script.lastSearchLimit = searchLimit ? *searchLimit : 0;
  char head[8] = {};
  UInt32 done = 0;
  RETURN_IF_NOT_OK(stream->Read(head, 7, &done));
  if (done == 7 && std::memcmp(head, "FAKEARC", 7) == 0) {
    isArchive = true;
    errorFlags = 0;
    return S_OK;
  }
  isArchive = done == 7 && std::memcmp(head, "FAKEBAD", 7) == 0;
  errorFlags = isArchive ? kErrorFlagHeaderError : kErrorFlagNotArchive;
  return S_FALSE;
}

HRESULT CFakeHandler::GetItemCount(UInt32 *count) {
  *count = (UInt32)_script.items.size();
  return S_OK;
}

HRESULT CFakeHandler::GetProperty(UInt32 index, UInt32 propId, PROPVARIANT *value) {
  // Starts as VT_EMPTY, so any property the item lacks, or any unknown id, reads as empty with
  // S_OK.
  value->vt = VT_EMPTY;
  const CFakeItem &item = _script.items[index];
  switch (propId) {
    case kItemPropPath:
      if (!item.hasPath)
        break;
      // A tag other than VT_BSTR produces a value of that tag holding 1, to test how the caller
      // treats a path of the wrong type.
      if (item.pathType != VT_BSTR) {
        value->vt = item.pathType;
        value->ulVal = 1;
        break;
      }
      value->vt = VT_BSTR;
      // The caller receives a newly allocated BSTR, as the PROPVARIANT rules require.
      value->bstrVal = SysAllocStringLen(item.path.c_str(), (UINT)item.path.size());
      break;
    case kItemPropIsDir:
      value->vt = VT_BOOL;
      value->boolVal = item.isDir ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case kItemPropIsAnti:
      value->vt = VT_BOOL;
      value->boolVal = item.isAnti ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case kItemPropAttrib:
      if (item.hasAttrib) {
        value->vt = VT_UI4;
        value->ulVal = item.attrib;
      }
      break;
    case kItemPropMTime:
      if (item.hasTime) {
        value->vt = VT_FILETIME;
        value->filetime = item.time;
      }
      break;
    default:
      break;
  }
  return S_OK;
}

HRESULT CFakeHandler::GetArchiveProp(UInt32 propId, PROPVARIANT *value) {
  value->vt = VT_EMPTY;
  if (propId == kArcPropErrorFlags) {
    value->vt = VT_UI4;
    value->ulVal = errorFlags;
  }
  return S_OK;
}

HRESULT CFakeHandler::Extract(const UInt32 *, UInt32, Int32 testMode, IExtractCallback *callback) {
  // Records every non-S_OK callback answer and marks E_ABORT, then passes the answer on, so any
  // refusal ends Extract with that code.
  auto note = [this](HRESULT r) {
    if (r != S_OK)
      _script.callbackResults.push_back(r);
    if (r == E_ABORT)
      _script.sawAbort = true;
    return r;
  };
  if (_script.throwInExtract)
    throw 20240101;
  UInt64 total = 0;
  for (const CFakeItem &item : _script.items)
    total += item.data.size();
  // The total includes one unit per slow step. With the engine's two items (10 and 5 bytes) and no
  // slow steps, the total is 15 and completion reads 10, then 15.
  RETURN_IF_NOT_OK(note(callback->SetTotal(total + (UInt64)_script.slowSteps)));
  // Each step reports i as completed and sleeps 20 ms, so a cancel from the callback is seen
  // within one step.
  for (int i = 0; i < _script.slowSteps; i++) {
    const UInt64 done = (UInt64)i;
    RETURN_IF_NOT_OK(note(callback->SetCompleted(&done)));
    Sleep(20);
  }
  UInt64 completed = (UInt64)_script.slowSteps;
  for (UInt32 i = 0; i < _script.items.size(); i++) {
    const CFakeItem &item = _script.items[i];
    // Test mode overrides itemMode for every item.
    const Int32 mode = testMode ? kExtractModeTest : itemMode;
    CRef<IByteWriter> out;
    RETURN_IF_NOT_OK(note(callback->GetStream(i, out.Out(), mode)));
    RETURN_IF_NOT_OK(note(callback->PrepareItem(mode)));
    // A null stream (as for a skipped item) or empty data writes nothing, but progress and the
    // result are still reported.
    if (out && !item.data.empty())
      RETURN_IF_NOT_OK(note(WriteFully(out, item.data.data(), item.data.size())));
    completed += item.data.size();
    RETURN_IF_NOT_OK(note(callback->SetCompleted(&completed)));
    // The stream is released before SetItemResult, so the output is closed when the result
    // arrives.
    out.Release();
    RETURN_IF_NOT_OK(note(callback->SetItemResult(item.result)));
  }
  return S_OK;
}

namespace {

IArchiveHandler *CreateFakeHandler() { return new CFakeHandler(g_fakeScript); }

// "FAKE" is the common prefix of both recognised headers.
const Byte kFakeSignature[] = {'F', 'A', 'K', 'E'};
const CFormatRecord kFakeFormat = {0, 99, 4, 0, kFakeSignature, "fake", "fake", nullptr, CreateFakeHandler,
                                   nullptr, nullptr};

}  // namespace

void EnsureFakeFormatRegistered() {
  // Keeps repeated SetUp calls from registering the format again, which would use up another slot
  // of the limited table.
  static bool registered = false;
  if (!registered) {
    RegisterFormat(&kFakeFormat);
    registered = true;
  }
}

void FillBuiltInDigests(const std::vector<std::pair<std::string, std::string>> &entries) {
  DWORD old = 0;
  // The table is const and lies in read-only memory. It is made writable, then written through a
  // volatile reference so the stores are not optimised away.
  ASSERT_TRUE(VirtualProtect(const_cast<CDigestTable *>(&kBuiltInDigestTable), sizeof(CDigestTable),
                             PAGE_READWRITE, &old));
  volatile CDigestTable &table = const_cast<volatile CDigestTable &>(kBuiltInDigestTable);
  // Clears every name length, so entries left from an earlier call disappear.
  for (UInt32 i = 0; i < kMaxDigestEntries; i++)
    table.NameLengths[i] = 0;
  UInt32 offset = 0;
  for (UInt32 i = 0; i < entries.size(); i++) {
    const std::string &name = entries[i].first;
    table.NameLengths[i] = (UInt32)name.size();
    for (size_t k = 0; k < name.size(); k++) {
      // Each name byte is stored as a pair: the mask in NamesA and the byte XORed with it in
      // NamesB, so XOR of the two gives the byte back. The mask depends on the packed offset, for
      // example 0x33 at offset 0 and 0x38 at offset 1.
      const Byte mask = (Byte)(0x33 + 5 * (offset + k));
      table.NamesA[offset + k] = mask;
      table.NamesB[offset + k] = (Byte)(mask ^ (Byte)name[k]);
    }
    // Names are packed end to end, so the next name starts where this one ended.
    offset += (UInt32)name.size();
    CSha512 hash;
    Byte digest[64];
    UInt32 length = 0;
    ASSERT_TRUE(hash.Init());
    ASSERT_TRUE(hash.Update(entries[i].second.data(), entries[i].second.size()));
    ASSERT_TRUE(hash.Final(digest, &length));
    for (UInt32 k = 0; k < 64; k++) {
      // The SHA-512 of the content is split the same way, using mask k*7+1 for byte k of entry i's
      // 64-byte slot.
      table.DigestsA[i * 64 + k] = (Byte)(k * 7 + 1);
      table.DigestsB[i * 64 + k] = (Byte)(digest[k] ^ (Byte)(k * 7 + 1));
    }
  }
}

CScratch::CScratch() {
  // The process id plus a per-process counter keep every scratch folder distinct.
  static int counter = 0;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  _path = std::wstring(temp) + L"qf-extract-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
          std::to_wstring(counter++);
  CreateDirectoryW(_path.c_str(), nullptr);
}

CScratch::~CScratch() { DeleteFolderTree(W(_path)); }

void WriteFileBytes(const std::wstring &path, const std::string &bytes) {
  // CREATE_ALWAYS replaces an existing file, so rewriting a path leaves only the new bytes.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  if (!bytes.empty())
    WriteFile(file, bytes.data(), (DWORD)bytes.size(), &done, nullptr);
  CloseHandle(file);
}

std::string ReadFileBytes(const std::wstring &path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // The "<missing>" marker makes a comparison with expected content fail with a readable value.
  if (file == INVALID_HANDLE_VALUE)
    return "<missing>";
  std::string data;
  char buffer[4096];
  DWORD done = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &done, nullptr) && done != 0)
    data.append(buffer, done);
  CloseHandle(file);
  return data;
}

// True for a file or a folder alike.
bool EntryExists(const std::wstring &path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolderEntry(const std::wstring &path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
