// RunExtraction in both modes on small files with the scripted "fake"
// format. Dialog runs are answered through window messages by a user
// thread of the test, so nothing waits for a person.
#include <gtest/gtest.h>

#include <string>

#include "common/messages.h"
#include "extract/extract_engine.h"
#include "fake_archive.h"

namespace {

// Search state for MatchWindow: the caption text to look for and the first matching window.
struct CFoundWindow {
  const wchar_t *captionPart;
  HWND window = nullptr;
};

// EnumWindows callback. It accepts only a visible window of this process whose caption contains
// the part, and returns FALSE to stop the enumeration once one is found.
BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  auto *found = reinterpret_cast<CFoundWindow *>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  wchar_t caption[256] = {};
  GetWindowTextW(window, caption, 256);
  if (pid == GetCurrentProcessId() && IsWindowVisible(window) && wcsstr(caption, found->captionPart)) {
    found->window = window;
    return FALSE;
  }
  return TRUE;
}

// Polls up to 400 times, 50 ms apart, so it gives up after about 20 s and returns null.
HWND WaitForWindow(const wchar_t *captionPart) {
  for (int i = 0; i < 400; i++) {
    CFoundWindow found{captionPart};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&found));
    if (found.window)
      return found.window;
    Sleep(50);
  }
  return nullptr;
}

class Engine : public ::testing::Test {
 protected:
  // The module handle of the test program is where the dialog template is looked for. The digest
  // table gets the same names and contents as the two scripted items.
  void SetUp() override {
    g_instanceHandle = GetModuleHandleW(nullptr);
    EnsureFakeFormatRegistered();
    _registry = new CFormatRegistry;
    ASSERT_EQ(_registry->Load(), S_OK);
    g_fakeScript = CFakeScript();
    FillBuiltInDigests({{"setup\\SetupQuellfield.exe", "MZ program"}, {"readme.txt", "hello"}});
    g_fakeScript.items.resize(2);
    g_fakeScript.items[0].path = L"setup\\SetupQuellfield.exe";
    g_fakeScript.items[0].data = "MZ program";
    g_fakeScript.items[1].path = L"readme.txt";
    g_fakeScript.items[1].data = "hello";
    _exe = _scratch / L"installer.exe";
    _out = _scratch / L"7zS0000TEST";
  }

  // Presets the corrupt flag to true and the message to "stale", so every test also proves that
  // RunExtraction overwrites both outputs.
  HRESULT Run(bool dialog, const std::wstring &exe, const std::wstring &out) {
    _corrupt = true;
    _message = WString(WTEXT("stale"));
    return RunExtraction(_registry, W(exe), W(out), dialog, _corrupt, _message);
  }

  CRef<CFormatRegistry> _registry;
  CScratch _scratch;
  std::wstring _exe, _out;
  bool _corrupt = false;
  WString _message;
};

// One failure or success case; it is run once with the dialog and once without.
struct ModeCase {
  const char *what;
  const char *exeBytes;  // null: no file
  bool outUnderAFile;
  HRESULT expected;
  const wchar_t *message;  // "{out}" stands for the output folder with a backslash
};

class EngineModes : public Engine, public ::testing::WithParamInterface<std::tuple<ModeCase, bool>> {};

TEST_P(EngineModes, GiveTheSameResultsWithAndWithoutTheDialog) {
  const ModeCase &c = std::get<0>(GetParam());
  const bool dialog = std::get<1>(GetParam());
  if (c.exeBytes)
    WriteFileBytes(_exe, c.exeBytes);
  std::wstring out = _out;
  // A folder below a plain file cannot be created, which forces the folder-creation error.
  if (c.outUnderAFile) {
    WriteFileBytes(_scratch / L"afile", "x");
    out = _scratch / L"afile\\sub";
  }
  EXPECT_EQ(Run(dialog, _exe, out), c.expected) << c.what;
  std::wstring expectedMessage = c.message;
  // "{out}" is 5 characters. With out = X\afile\sub, the expected text becomes "Cannot create
  // folder 'X\afile\sub\'".
  const size_t at = expectedMessage.find(L"{out}");
  if (at != std::wstring::npos)
    expectedMessage.replace(at, 5, out + L"\\");
  EXPECT_EQ(S(_message), expectedMessage) << c.what;
  EXPECT_FALSE(_corrupt) << c.what;
  if (c.expected == S_OK) {
    // Only the success row reaches this branch, and it uses the default output folder, so checking
    // _out is correct here.
    EXPECT_EQ(ReadFileBytes(_out + L"\\setup\\SetupQuellfield.exe"), "MZ program");
    EXPECT_EQ(ReadFileBytes(_out + L"\\readme.txt"), "hello");
  }
}

// Combining with Bool runs each of the 4 cases in both modes, giving 8 tests.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineModes,
    ::testing::Combine(
        ::testing::Values(ModeCase{"every item extracted", "FAKEARC", false, S_OK, L""},
                          ModeCase{"no archive", "MZ only code", false, S_FALSE, L"Can not open the file as archive"},
                          ModeCase{"no file", nullptr, false, E_FAIL, L"Can not find archive file"},
                          ModeCase{"output folder under a file", "FAKEARC", true, E_FAIL,
                                   L"Cannot create folder '{out}'"}),
        ::testing::Bool()));

// A data-error result on one item fails the run with E_FAIL and raises the corrupt flag, but
// leaves no message. Run resets both outputs before each pass.
TEST_F(Engine, ACorruptItemSetsTheFlagInBothModes) {
  WriteFileBytes(_exe, "FAKEARC");
  g_fakeScript.items[1].result = kItemResultDataError;
  for (bool dialog : {false, true}) {
    EXPECT_EQ(Run(dialog, _exe, _out), E_FAIL);
    EXPECT_TRUE(_corrupt);
    EXPECT_EQ(S(_message), L"");
  }
}

TEST_F(Engine, AnExceptionInTheWorkBecomesEFailInBothModes) {
  WriteFileBytes(_exe, "FAKEARC");
  g_fakeScript.throwInExtract = true;
  for (bool dialog : {false, true})
    EXPECT_EQ(Run(dialog, _exe, _out), E_FAIL) << dialog;
}

// The simulated person's choice, IDYES or IDNO, and whether the abort question box appeared.
struct CUser {
  int answer;
  bool sawBox = false;
};

// Runs on the user thread. It waits for the progress dialog, posts a Cancel click, waits for the
// confirmation box and clicks the chosen button. If a window never appears it returns 1 and leaves
// sawBox false, so the test fails.
UInt32 PressCancelAndAnswer(void *param) {
  auto *user = static_cast<CUser *>(param);
  HWND dialog = WaitForWindow(L"% Extracting");
  if (!dialog)
    return 1;
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  HWND box = WaitForWindow(L"Abort Install");
  if (!box)
    return 1;
  user->sawBox = true;
  SendMessageW(GetDlgItem(box, user->answer), BM_CLICK, 0, 0);
  return 0;
}

// 400 steps of 20 ms is about 8 s of progress before any item, long enough to cancel. Answering
// Yes makes a callback return E_ABORT, so readme.txt is never written.
TEST_F(Engine, CancelAnsweredYesEndsWithAbortAndNoMessage) {
  WriteFileBytes(_exe, "FAKEARC");
  g_fakeScript.slowSteps = 400;
  CUser user{IDYES};
  CThread userThread;
  ASSERT_EQ(userThread.Create(PressCancelAndAnswer, &user), S_OK);
  EXPECT_EQ(Run(true, _exe, _out), E_ABORT);
  userThread.Wait();
  EXPECT_TRUE(user.sawBox);
  EXPECT_TRUE(g_fakeScript.sawAbort);
  EXPECT_EQ(S(_message), L"");
  EXPECT_FALSE(_corrupt);
  EXPECT_FALSE(EntryExists(_out + L"\\readme.txt"));
}

// 100 steps, about 2 s. Answering No lets the handler go on to write both items.
TEST_F(Engine, CancelAnsweredNoLetsTheExtractionFinish) {
  WriteFileBytes(_exe, "FAKEARC");
  g_fakeScript.slowSteps = 100;
  CUser user{IDNO};
  CThread userThread;
  ASSERT_EQ(userThread.Create(PressCancelAndAnswer, &user), S_OK);
  EXPECT_EQ(Run(true, _exe, _out), S_OK);
  userThread.Wait();
  EXPECT_TRUE(user.sawBox);
  EXPECT_EQ(ReadFileBytes(_out + L"\\readme.txt"), "hello");
}

// A worker done before the window exists waits for it, then ends it: a
// run that fails at once must still return.
TEST_F(Engine, AnEarlyWorkerStillEndsTheDialog) {
  // Repeated three times: a missing file fails at once, and each run must still close its dialog
  // and return.
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(Run(true, _scratch / L"missing.exe", _out), E_FAIL);
}

// Without its template the dialog cannot be shown: the run must not wait
// for a window that never comes; it stops the worker and fails with the
// system's error.
TEST_F(Engine, ADialogThatCannotBeShownStopsTheWorkerAndFails) {
  WriteFileBytes(_exe, "FAKEARC");
  g_fakeScript.slowSteps = 300;
  // Loading the dialog from kernel32's module makes its template unavailable. The handle is
  // restored right after Run, before any check, so later tests use the program's own module.
  g_instanceHandle = GetModuleHandleW(L"kernel32.dll");
  const HRESULT result = Run(true, _exe, _out);
  g_instanceHandle = GetModuleHandleW(nullptr);
  EXPECT_TRUE(FAILED(result));
  EXPECT_NE(result, E_ABORT);
  EXPECT_EQ(S(_message), L"");
  EXPECT_TRUE(g_fakeScript.sawAbort);
  EXPECT_FALSE(EntryExists(_out + L"\\readme.txt"));
}

}  // namespace
