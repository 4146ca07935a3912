// Helpers shared by the driver tests: scratch folders, files, the records
// the test programs write, and where the built programs are.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/text_string.h"

inline WString W(const std::wstring &s) { return WString(s.c_str(), (UInt32)s.size()); }
inline std::wstring S(const WString &s) { return std::wstring(s.Ptr(), s.Len()); }

// A fresh, empty folder under the temporary-files folder, deleted with its
// content when the object goes.
class CScratchFolder {
 public:
  CScratchFolder();
  ~CScratchFolder();
  const std::wstring &Path() const { return _path; }
  std::wstring operator/(const std::wstring &name) const { return _path + L"\\" + name; }

 private:
  std::wstring _path;
};

void WriteBytes(const std::wstring &path, const std::string &bytes);
std::string ReadBytes(const std::wstring &path);
bool Exists(const std::wstring &path);

// Folder of the running test executable, where the build puts the test
// programs.
std::wstring ProgramsFolder();
std::wstring ProgramPath(const wchar_t *name);  // e.g. L"record_program.exe"
// The installer stub built by this build.
std::wstring StubPath();

// Lines of a record file written by the test programs (UTF-16).
std::vector<std::wstring> ReadRecord(const std::wstring &path);
// The value of the first line "key=value", or "" when absent.
std::wstring RecordValue(const std::vector<std::wstring> &lines, const std::wstring &key);

// Sets an environment variable for the lifetime of the object (programs
// started meanwhile inherit it).
class CScopedEnvironment {
 public:
  CScopedEnvironment(const wchar_t *name, const std::wstring &value);
  ~CScopedEnvironment();

 private:
  std::wstring _name;
};

// Restores the current folder when it goes.
class CCurrentFolderGuard {
 public:
  CCurrentFolderGuard();
  ~CCurrentFolderGuard();

 private:
  wchar_t _saved[MAX_PATH + 1];
};

// Entries under the temporary-files folder named like the run's folders
// ("7zS" and eight digits).
std::vector<std::wstring> RunTempFolders();
