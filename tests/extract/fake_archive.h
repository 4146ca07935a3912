// A scripted archive handler for the extraction tests: items with paths,
// attributes, times and folder/anti flags as the handler interface gives
// them, bytes written through the callback's stream, and the item results,
// open results and error flags each test chooses. It also plays a
// registered format ("fake"), so the open layer and the engine can be run
// on small files:
//   a file starting with "FAKEARC" opens (S_OK);
//   one starting with "FAKEBAD" is a damaged archive of the format
//   (S_FALSE, error flags 0);
//   anything else is not an archive (S_FALSE, error flags kErrorFlagNotArchive).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/archive_interfaces.h"
#include "common/component.h"
#include "common/text_string.h"

struct CFakeItem {
  std::wstring path;
  std::string data;
  bool isDir = false;
  bool isAnti = false;
  bool hasPath = true;
  VARTYPE pathType = VT_BSTR;  // another tag gives a value of the wrong type
  bool hasAttrib = false;
  UInt32 attrib = 0;
  bool hasTime = false;
  FILETIME time = {0, 0};
  Int32 result = 0;  // what the handler reports for the item
};

struct CFakeScript {
  std::vector<CFakeItem> items;
  // Progress reports before the items, 20 ms apart, each checked (a run
  // long enough for a person to press Cancel).
  int slowSteps = 0;
  // Extract raises an exception (as memory exhaustion would).
  bool throwInExtract = false;
  // Seen by the handler.
  UInt64 lastSearchLimit = 0;
  int openCalls = 0;
  std::vector<HRESULT> callbackResults;  // every non-S_OK callback answer
  bool sawAbort = false;
};

// The script every fake handler made by the format follows.
extern CFakeScript g_fakeScript;

class CFakeHandler : public IArchiveHandler {
 public:
  COMPONENT_ANSWERS(IArchiveHandler)
  explicit CFakeHandler(CFakeScript &script) : _script(script) {}
  virtual ~CFakeHandler() = default;

  HRESULT Open(ISeekableReader *stream, const UInt64 *searchLimit, IOpenCallback *callback) override;
  HRESULT Close() override { return S_OK; }
  HRESULT GetItemCount(UInt32 *count) override;
  HRESULT GetProperty(UInt32 index, UInt32 propId, PROPVARIANT *value) override;
  HRESULT Extract(const UInt32 *indices, UInt32 count, Int32 testMode, IExtractCallback *callback) override;
  HRESULT GetArchiveProp(UInt32 propId, PROPVARIANT *value) override;
  HRESULT GetItemPropCount(UInt32 *count) override { return *count = 0, S_OK; }
  HRESULT GetItemPropInfo(UInt32, WChar **, UInt32 *, UInt16 *) override { return E_NOTIMPL; }
  HRESULT GetArchivePropCount(UInt32 *count) override { return *count = 0, S_OK; }
  HRESULT GetArchivePropInfo(UInt32, WChar **, UInt32 *, UInt16 *) override { return E_NOTIMPL; }

  // Set by Open; a test may set them directly for a handler it made itself.
  bool isArchive = true;
  UInt32 errorFlags = 0;
  // Item extract mode for every item (0 extract, 1 test, 2 skip).
  Int32 itemMode = 0;

 private:
  CFakeScript &_script;
};

// Registers the "fake" format (extension "fake") once.
void EnsureFakeFormatRegistered();

// Fills the built-in digest table (made writable) with names and contents.
void FillBuiltInDigests(const std::vector<std::pair<std::string, std::string>> &entries);

// A fresh folder under the temporary-files folder, deleted with its content
// when the object goes.
class CScratch {
 public:
  CScratch();
  ~CScratch();
  const std::wstring &Path() const { return _path; }
  std::wstring operator/(const std::wstring &name) const { return _path + L"\\" + name; }

 private:
  std::wstring _path;
};

void WriteFileBytes(const std::wstring &path, const std::string &bytes);
std::string ReadFileBytes(const std::wstring &path);
bool EntryExists(const std::wstring &path);
bool IsFolderEntry(const std::wstring &path);
inline WString W(const std::wstring &s) { return WString(s.c_str(), (UInt32)s.size()); }
inline std::wstring S(const WString &s) { return std::wstring(s.Ptr(), s.Len()); }
