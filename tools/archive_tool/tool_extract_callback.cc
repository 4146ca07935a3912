/*
 * Implements the archive tool's extract callback. The handler asks GetStream for each item's
 * output and then reports its result through SetItemResult, and each such pair adds one entry to
 * Outcomes. The per-item state (_current, _refused, _file, the modification time) is reset in
 * GetStream and consumed in SetItemResult, so the two calls must alternate. A GetStream that
 * arrives without a result for the previous item records that item as "no result reported".
 */
#include "tools/archive_tool/tool_extract_callback.h"

#include <filesystem>
#include <system_error>

#include "common/prop_value.h"
#include "common/property_ids.h"
#include "tools/common/utf8_text.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <utime.h>
#endif

namespace fs = std::filesystem;

namespace {

HRESULT GetProp(IArchiveHandler *handler, UInt32 index, UInt32 id, PROPVARIANT *value) {
  // Zeroes the variant first, so a handler that fills nothing leaves an empty value the caller can
  // still clear.
  std::memset(value, 0, sizeof(*value));
  return handler->GetProperty(index, id, value);
}

bool GetBool(IArchiveHandler *handler, UInt32 index, UInt32 id) {
  PROPVARIANT v;
  if (GetProp(handler, index, id, &v) != S_OK)
    return false;
  const bool result = v.vt == VT_BOOL && v.boolVal != 0;
  ClearPropValue(&v);
  return result;
}

const char *ResultText(Int32 result) {
  switch (result) {
    case kItemResultUnsupportedMethod: return "unsupported method";
    case kItemResultDataError: return "data error";
    case kItemResultCrcError: return "CRC error";
    case kItemResultDataAfterEnd: return "data after the end of the stream";
    // Codes not listed here, whatever their value, read as damaged data.
    default: return "damaged data";
  }
}

fs::path ToPath(const std::string &utf8) { return fs::u8path(utf8); }

}  // namespace

bool IsSafeItemPath(const std::u16string &path, std::string *reason) {
  if (path.empty()) {
    *reason = "empty path";
    return false;
  }
  if (path[0] == u'\\' || path[0] == u'/') {
    *reason = "absolute path refused";
    return false;
  }
  if (path.find(u':') != std::u16string::npos) {
    *reason = "drive or stream form refused";
    return false;
  }
  // Splits on either separator and rejects only a part that is exactly "..": "a/../b" is refused,
  // while "a//b", "./a" and "..." pass.
  size_t start = 0;
  for (;;) {
    size_t end = path.find_first_of(u"\\/", start);
    const std::u16string part = path.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    if (part == u"..") {
      *reason = "path with a \"..\" part refused";
      return false;
    }
    if (end == std::u16string::npos)
      break;
    start = end + 1;
  }
  return true;
}

HRESULT CToolExtractCallback::SetTotal(UInt64 total) {
  _total = total;
  return S_OK;
}

HRESULT CToolExtractCallback::SetCompleted(const UInt64 *) { return S_OK; }

HRESULT CToolExtractCallback::GetStream(UInt32 index, IByteWriter **out, Int32 extractMode) {
  *out = nullptr;
  if (_haveItem)
    FinishItem("no result reported");
  _current = CItemOutcome();
  _current.Index = index;
  _haveItem = true;
  _refused.clear();
  _hasMtime = false;
  PROPVARIANT v;
  RETURN_IF_NOT_OK(GetProp(_handler, index, kItemPropPath, &v));
  std::u16string path;
  if (v.vt == VT_BSTR)
    path.assign(reinterpret_cast<const char16_t *>(v.bstrVal), SysStringLen(v.bstrVal));
  ClearPropValue(&v);
  _current.Path = ToUtf8(reinterpret_cast<const WChar *>(path.data()), path.size());
  // For any other mode no stream is returned, and only the path is recorded for the outcome.
  if (extractMode != kExtractModeExtract)
    return S_OK;
  // An unsafe path leaves the stream null and stores the reason in _refused, which SetItemResult
  // reports ahead of any decode result.
  if (!IsSafeItemPath(path, &_refused))
    return S_OK;  // tested instead of written; reported at its result
  if (GetProp(_handler, index, kItemPropMTime, &v) == S_OK && v.vt == VT_FILETIME) {
    _mtime = v.filetime;
    _hasMtime = true;
  }
  ClearPropValue(&v);
  if (_testOnly)
    return S_OK;
  const bool isDir = GetBool(_handler, index, kItemPropIsDir);
  const bool isAnti = GetBool(_handler, index, kItemPropIsAnti);
  std::string relative = _current.Path;
  // Backslash separators become slashes, so std::filesystem joins the parts below the output
  // folder on every platform.
  for (char &c : relative)
    if (c == '\\')
      c = '/';
  const fs::path target = ToPath(_outputFolder) / ToPath(relative);
  std::error_code error;
  if (isAnti) {
    // Errors from the removal are ignored, so the item counts as fine unless the handler reports
    // otherwise.
    fs::remove(target, error);
    return S_OK;
  }
  if (isDir) {
    fs::create_directories(target, error);
    if (error)
      _refused = "cannot create folder: " + error.message();
    return S_OK;
  }
  fs::create_directories(target.parent_path(), error);
  _targetPath = target.u8string();
  std::FILE *file = OpenToolFile(_targetPath, true);
  if (!file) {
    _refused = "cannot create the file";
    return S_OK;
  }
  _file = new CStdFileWriter(file);
  *out = _file.Get();
  // The extra reference belongs to the caller through *out, while _file keeps its own until
  // SetItemResult releases it.
  _file->AddRef();
  return S_OK;
}

HRESULT CToolExtractCallback::SetItemResult(Int32 itemResult) {
  // The first reason wins: a path refusal or folder failure, then a failed close, then the
  // handler's result code.
  std::string error = _refused;
  if (_file) {
    if (!_file->Close() && error.empty())
      error = "write error";
    _file.Release();
#ifndef _WIN32
    // The time is set only after Close, so no later write to the file changes it again.
    if (_hasMtime && !_targetPath.empty()) {
      // FILETIME counts 100 ns units since 1601.
      const UInt64 ticks = ((UInt64)_mtime.dwHighDateTime << 32) | _mtime.dwLowDateTime;
      if (ticks >= 116444736000000000ull) {
        struct utimbuf times;
        times.actime = times.modtime = (time_t)((ticks - 116444736000000000ull) / 10000000);
        utime(_targetPath.c_str(), &times);
      }
    }
#endif
  }
  _targetPath.clear();
  if (itemResult != kItemResultOk && error.empty())
    error = ResultText(itemResult);
  FinishItem(error);
  return S_OK;
}

void CToolExtractCallback::FinishItem(const std::string &error) {
  _current.Error = error;
  Outcomes.push_back(_current);
  _haveItem = false;
}
