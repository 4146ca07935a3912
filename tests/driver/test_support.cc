/*
 * Helpers for the driver tests: a per-object scratch folder, whole-file byte reads and writes,
 * locating the test programs and the stub, parsing the UTF-16 "key=value" record files the test
 * programs write, and guards that undo an environment variable or current-folder change on
 * destruction. All paths are wide strings; none of the file helpers reports failure except through
 * an empty or partial result.
 */
#include "test_support.h"

#include "common/file_system.h"

CScratchFolder::CScratchFolder() {
  // Counts scratch folders made in this process, so each object gets a distinct name such as
  // "<temp>\qfdrv1234_1", then "_2".
  static int counter = 0;
  wchar_t temp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temp);
  _path = std::wstring(temp) + L"qfdrv" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++counter);
  // Clears anything left under the same name by an earlier process with the same id, so the folder
  // starts empty.
  DeleteFolderTree(W(_path));
  CreateDirectoryW(_path.c_str(), nullptr);
}

CScratchFolder::~CScratchFolder() { DeleteFolderTree(W(_path)); }

void WriteBytes(const std::wstring &path, const std::string &bytes) {
  // A file that cannot be opened is skipped silently; callers see it only when reading it back.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return;
  DWORD written = 0;
  size_t done = 0;
  while (done < bytes.size()) {
    // Writes at most 1 MiB per call, so the size always fits the DWORD that WriteFile takes.
    const DWORD chunk = (DWORD)std::min<size_t>(bytes.size() - done, 1 << 20);
    if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr))
      break;
    done += written;
  }
  CloseHandle(h);
}

std::string ReadBytes(const std::wstring &path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  std::string bytes;
  if (h == INVALID_HANDLE_VALUE)
    return bytes;
  char buffer[65536];
  DWORD n = 0;
  // Stops at end of file (a read of zero bytes) or at the first failed read, keeping whatever was
  // read so far.
  while (ReadFile(h, buffer, sizeof(buffer), &n, nullptr) && n != 0)
    bytes.append(buffer, n);
  CloseHandle(h);
  return bytes;
}

bool Exists(const std::wstring &path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring ProgramsFolder() {
  wchar_t path[MAX_PATH + 1];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
  std::wstring s(path, n);
  // With no separator in the path, find_last_of gives npos and the whole path is returned.
  return s.substr(0, s.find_last_of(L"\\/"));
}

std::wstring ProgramPath(const wchar_t *name) { return ProgramsFolder() + L"\\" + name; }

std::wstring StubPath() {
  // The build gives a host path; the host's root is drive Z: under Wine.
  std::wstring path = L"Z:";
  for (const char *p = QF_STUB_PATH; *p; p++)
    path += *p == '/' ? L'\\' : (wchar_t)(unsigned char)*p;
  return path;
}

std::vector<std::wstring> ReadRecord(const std::wstring &path) {
  const std::string bytes = ReadBytes(path);
  // An odd trailing byte is dropped by the division.
  std::wstring text(reinterpret_cast<const wchar_t *>(bytes.data()), bytes.size() / sizeof(wchar_t));
  std::vector<std::wstring> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); i++)
    if (text[i] == L'\n') {
      // Only lines ended by '\n' are kept; text after the last '\n' is not returned.
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  return lines;
}

std::wstring RecordValue(const std::vector<std::wstring> &lines, const std::wstring &key) {
  for (const std::wstring &line : lines)
    if (line.compare(0, key.size() + 1, key + L"=") == 0)
      return line.substr(key.size() + 1);
  return L"";
}

CScopedEnvironment::CScopedEnvironment(const wchar_t *name, const std::wstring &value) : _name(name) {
  SetEnvironmentVariableW(name, value.c_str());
}

// Removes the variable rather than restoring an earlier value.
CScopedEnvironment::~CScopedEnvironment() { SetEnvironmentVariableW(_name.c_str(), nullptr); }

CCurrentFolderGuard::CCurrentFolderGuard() { GetCurrentDirectoryW(MAX_PATH + 1, _saved); }
CCurrentFolderGuard::~CCurrentFolderGuard() { SetCurrentDirectoryW(_saved); }

std::vector<std::wstring> RunTempFolders() {
  wchar_t temp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temp);
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  // The wildcard pattern is matched in the temporary-files folder; with no match the result is
  // empty.
  HANDLE h = FindFirstFileW((std::wstring(temp) + L"7zS????????").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE)
    return names;
  do
    names.push_back(data.cFileName);
  while (FindNextFileW(h, &data));
  FindClose(h);
  return names;
}
