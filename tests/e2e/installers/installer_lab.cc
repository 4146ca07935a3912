/*
 * Runs built installers as child processes and checks what they leave behind. SetUp points TMP and
 * TEMP at the lab's temporary folder so the installer's run folder is created there. Run starts
 * the installer with a report path and lets a window robot answer its boxes and progress dialogs,
 * then gathers the exit code, the boxes and whether the program wrote its report. TempFolderEmpty
 * and Snapshot compare folder contents so tests can show that nothing was created or changed.
 */
#include "installer_lab.h"

#include "common/file_system.h"

const wchar_t kFailedCaption[] = L"Quellfield\" Extraction Failed";
const wchar_t kOpenFailedText[] = L"Failed to open, extract all files before executing.";

namespace {

// A run that takes longer than this has hung; the robot answers every box
// long before.
const DWORD kRunLimitMs = 120000;

// Walks the tree recursively, keyed by full path; a path equal to skip is left out along with
// everything under it.
void CollectEntries(const std::wstring &folder, const std::wstring &skip, std::map<std::wstring, std::wstring> &out) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE)
    return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..")
      continue;
    const std::wstring path = folder + L"\\" + name;
    if (path == skip)
      continue;
    const ULARGE_INTEGER time = {{data.ftLastWriteTime.dwLowDateTime, data.ftLastWriteTime.dwHighDateTime}};
    // The value joins size, last-write time and attributes, so a change to any of them makes two
    // snapshots differ.
    out[path] = std::to_wstring(((UInt64)data.nFileSizeHigh << 32) | data.nFileSizeLow) + L" " +
                std::to_wstring(time.QuadPart) + L" " + std::to_wstring(data.dwFileAttributes);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      CollectEntries(path, skip, out);
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

}  // namespace

std::wstring SystemText(HRESULT code) {
  wchar_t *buffer = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                                     FORMAT_MESSAGE_FROM_SYSTEM,
                                 nullptr, (DWORD)code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  // When FormatMessageW fails, n is 0 and the text is empty.
  std::wstring text(buffer ? buffer : L"", n);
  if (buffer)
    LocalFree(buffer);
  // System messages end in "\r\n"; stripping it lets the text equal what the box shows.
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, L"\r\n") == 0)
    text.resize(text.size() - 2);
  return text;
}

void CInstallerLab::SetUp() {
  CreateDirectoryW(WorkFolder().c_str(), nullptr);
  CreateDirectoryW(TempFolder().c_str(), nullptr);
  // The child inherits these variables, which places the installer's run folder under
  // TempFolder().
  _tmp = std::make_unique<CScopedEnvironment>(L"TMP", TempFolder());
  _temp = std::make_unique<CScopedEnvironment>(L"TEMP", TempFolder());
}

void CInstallerLab::TearDown() {
  // A read-only file left by a failing run must not keep the lab's
  // folder from going.
  DeleteFolderTree(W(TempFolder()));
  _tmp.reset();
  _temp.reset();
}

std::wstring CInstallerLab::Place(const std::wstring &name, const std::vector<Byte> &image) {
  const std::wstring path = WorkFolder() + L"\\" + name;
  WriteBytes(path, std::string(image.begin(), image.end()));
  return path;
}

CRunOutcome CInstallerLab::Run(const std::wstring &installer, const std::wstring &arguments, int button,
                               int progressButton, DWORD progressDelayMs, DWORD boxHoldMs) {
  CRunOutcome outcome;
  const std::wstring report = _root / L"report.txt";
  // Removing an old report first means its presence afterwards shows that this run started the
  // program.
  DeleteFileW(report.c_str());
  std::wstring commandLine = L"\"" + installer + L"\" " + (arguments.empty() ? L"" : arguments + L" ") +
                             L"--report \"" + report + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  // The installer runs with WorkFolder() as its current folder and inherits no handles.
  if (!CreateProcessW(installer.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, WorkFolder().c_str(),
                      &startup, &info)) {
    ADD_FAILURE() << "cannot start the installer: " << GetLastError();
    return outcome;
  }
  // The robot is created after the process exists because it works from the process id; it watches
  // that process's windows while this thread waits.
  CWindowRobot robot(info.dwProcessId, button, kRunLimitMs, progressButton, progressDelayMs, boxHoldMs);
  if (WaitForSingleObject(info.hProcess, kRunLimitMs) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    outcome.exitCode = (int)code;
  } else {
    // After the 120-second limit the process is killed with code 99, exitCode is left unset and
    // the test fails.
    TerminateProcess(info.hProcess, 99);
    ADD_FAILURE() << "the installer did not end";
  }
  // Collected only after the process ended or was killed, so every box the robot answered is
  // included.
  outcome.boxes = robot.Finish();
  outcome.progressDialogs = robot.ProgressDialogs();
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  outcome.programStarted = Exists(report);
  if (outcome.programStarted)
    outcome.report = ReadBytes(report);
  return outcome;
}

bool CInstallerLab::TempFolderEmpty() const {
  std::map<std::wstring, std::wstring> entries;
  // An empty skip never equals a full path, so nothing is left out.
  CollectEntries(TempFolder(), L"", entries);
  return entries.empty();
}

std::map<std::wstring, std::wstring> CInstallerLab::Snapshot() const {
  std::map<std::wstring, std::wstring> entries;
  // Skipping TempFolder() keeps the run folder out of the snapshot, and the report is removed, so
  // only changes made elsewhere under the root show.
  CollectEntries(_root.Path(), TempFolder(), entries);
  entries.erase(_root / L"report.txt");
  return entries;
}
