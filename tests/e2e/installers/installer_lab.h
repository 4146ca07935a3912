// A test fixture that runs installers as the user would: in a folder of
// their own, with a private temporary-files folder (so that the run's
// folder and anything written beside it can be seen), the window robot
// watching every window, and the recording program telling whether it was
// started.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"
#include "robot/window_robot.h"
#include "test_support.h"

struct CRunOutcome {
  int exitCode = -1;  // -1: the installer had to be stopped
  std::vector<CBoxRecord> boxes;
  std::vector<CBoxRecord> progressDialogs;
  bool programStarted = false;
  std::string report;  // what the program wrote
};

class CInstallerLab : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes an installer (or companion) file into the working folder.
  std::wstring Place(const std::wstring &name, const std::vector<Byte> &image);

  // Runs the installer with `arguments` (then "--report FILE" for the
  // program), pressing `button` in every box (after `boxHoldMs`) and
  // `progressButton` (0: none) in the progress dialog `progressDelayMs`
  // after it appeared.
  CRunOutcome Run(const std::wstring &installer, const std::wstring &arguments = L"", int button = IDOK,
                  int progressButton = 0, DWORD progressDelayMs = 0, DWORD boxHoldMs = 0);

  // True when the private temporary-files folder is empty again.
  bool TempFolderEmpty() const;

  // Every file and folder below the lab except the temporary-files folder
  // and the program's report, with size and write time: two snapshots
  // differ when a run created or changed anything outside its own folder.
  std::map<std::wstring, std::wstring> Snapshot() const;

  std::wstring WorkFolder() const { return _root / L"work"; }
  std::wstring TempFolder() const { return _root / L"temp"; }

 private:
  CScratchFolder _root;
  std::unique_ptr<CScopedEnvironment> _tmp, _temp;
};

// The error box caption and texts of the run sequence.
extern const wchar_t kFailedCaption[];    // "Quellfield" Extraction Failed"
extern const wchar_t kOpenFailedText[];   // resource string 8
// The system's text for a code, as the stub shows it (no line break).
std::wstring SystemText(HRESULT code);
