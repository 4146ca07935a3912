// The archive tool's extract callback: writes items below an output folder
// (or only tests them), refusing item paths that would leave the folder,
// and records one result per item.
#pragma once

#include <string>
#include <vector>

#include "common/archive_interfaces.h"
#include "tools/common/std_file_streams.h"

struct CItemOutcome {
  UInt32 Index = 0;
  std::string Path;
  std::string Error;  // empty when the item is fine
};

class CToolExtractCallback : public IExtractCallback {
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

  CToolExtractCallback(IArchiveHandler *handler, const std::string &outputFolder, bool testOnly)
      : _handler(handler), _outputFolder(outputFolder), _testOnly(testOnly) {}

  HRESULT SetTotal(UInt64 total) override;
  HRESULT SetCompleted(const UInt64 *completed) override;
  HRESULT GetStream(UInt32 index, IByteWriter **out, Int32 extractMode) override;
  HRESULT PrepareItem(Int32 extractMode) override { return S_OK; }
  HRESULT SetItemResult(Int32 itemResult) override;

  std::vector<CItemOutcome> Outcomes;

 private:
  void FinishItem(const std::string &error);

  CRef<IArchiveHandler> _handler;
  std::string _outputFolder;
  bool _testOnly;
  CRef<CStdFileWriter> _file;
  CItemOutcome _current;
  bool _haveItem = false;
  std::string _refused;
  std::string _targetPath;
  FILETIME _mtime{};
  bool _hasMtime = false;
  UInt64 _total = 0;
};

// True when an item path (with "\" separators) stays below the output
// folder: no ".." part, no root, drive or UNC form, no colon.
bool IsSafeItemPath(const std::u16string &path, std::string *reason);
