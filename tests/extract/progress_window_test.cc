// The progress window in a real window (the suite runs under a private X
// display). Each test plays the worker on a thread of its own and the user
// through window messages, so nothing waits for a person.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "common/messages.h"
#include "extract/progress_window.h"

namespace {

struct CFoundWindow {
  const wchar_t *captionPart;
  HWND window = nullptr;
};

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

// Waits up to 20 s for a visible window of this process whose caption holds
// `captionPart`.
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

std::wstring Caption(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

std::wstring StaticText(HWND box) {
  // The message text is the Static control with id 0xFFFF.
  wchar_t text[512] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 512);
  return text;
}

class ProgressWindow : public ::testing::Test {
 protected:
  void SetUp() override { g_instanceHandle = GetModuleHandleW(nullptr); }
};

struct CScript {
  CProgressWindow *window;
  std::atomic<bool> sawPause{false};
  std::atomic<bool> gotAbort{false};
  std::wstring title;
};

// Worker that reports progress until stopped or for about 3 s, watching for
// the pause that an open confirmation causes, then posts its end notice.
UInt32 PlainWorker(void *param) {
  auto *s = static_cast<CScript *>(param);
  s->window->State.SetTotal(100000);
  for (int i = 0; i < 300; i++) {
    {
      CCriticalSectionLock hold(s->window->State.Lock);
      if (s->window->State.Pause)
        s->sawPause = true;
    }
    s->window->State.SetCompleted(42000);
    if (s->window->State.CheckStop() == E_ABORT) {
      s->gotAbort = true;
      break;
    }
    Sleep(10);
  }
  s->window->CreatedEvent.Wait();
  PostMessageW(s->window->Window(), kWorkerDoneMessage, 0, 0);
  return 0;
}

// The user: waits for the percentage, presses Cancel, answers the box.
struct CUser {
  int answer;
  std::wstring boxCaption, boxText, dialogCaption;
};

UInt32 UserThread(void *param) {
  auto *u = static_cast<CUser *>(param);
  HWND dialog = WaitForWindow(L"% Extracting");
  if (!dialog)
    return 1;
  Sleep(150);
  u->dialogCaption = Caption(dialog);
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  HWND box = WaitForWindow(L"Abort Install");
  if (!box)
    return 1;
  u->boxCaption = Caption(box);
  u->boxText = StaticText(box);
  Sleep(300);  // the worker sees the pause meanwhile
  SendMessageW(GetDlgItem(box, u->answer), BM_CLICK, 0, 0);
  return 0;
}

TEST_F(ProgressWindow, CancelAnsweredYesStopsTheWorker) {
  CProgressWindow window;
  CScript script{&window};
  CUser user{IDYES};
  CThread worker, userThread;
  ASSERT_EQ(worker.Create(PlainWorker, &script), S_OK);
  ASSERT_EQ(userThread.Create(UserThread, &user), S_OK);
  window.Run(WString(WTEXT("Extracting")));
  worker.Wait();
  userThread.Wait();
  EXPECT_EQ(user.dialogCaption, L"42% Extracting");
  EXPECT_EQ(user.boxCaption, L"Abort Install");
  EXPECT_EQ(user.boxText, L"Are you sure you want to abort the installation?");
  EXPECT_TRUE(script.gotAbort);
  EXPECT_TRUE(script.sawPause);
}

TEST_F(ProgressWindow, CancelAnsweredNoLetsThePausedWorkerGoOn) {
  CProgressWindow window;
  CScript script{&window};
  CUser user{IDNO};
  CThread worker, userThread;
  ASSERT_EQ(worker.Create(PlainWorker, &script), S_OK);
  ASSERT_EQ(userThread.Create(UserThread, &user), S_OK);
  window.Run(WString(WTEXT("Extracting")));
  worker.Wait();
  userThread.Wait();
  EXPECT_FALSE(script.gotAbort);
  EXPECT_TRUE(script.sawPause);
  EXPECT_FALSE(window.State.IsStopRequested());
}

// The worker ends while the confirmation is open: the window stays until
// the box is answered, then ends at once.
UInt32 DeferredUser(void *param) {
  auto *window = static_cast<CProgressWindow *>(param);
  HWND dialog = WaitForWindow(L"Extracting");
  if (!dialog)
    return 1;
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  HWND box = WaitForWindow(L"Abort Install");
  if (!box)
    return 1;
  window->CreatedEvent.Wait();
  PostMessageW(dialog, kWorkerDoneMessage, 0, 0);  // the worker's end notice
  Sleep(300);
  if (!IsWindow(dialog))
    return 2;  // ended too early
  SendMessageW(GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
  return 0;
}

TEST_F(ProgressWindow, EndNoticeDuringTheConfirmationIsDeferred) {
  CProgressWindow window;
  CThread user;
  ASSERT_EQ(user.Create(DeferredUser, &window), S_OK);
  EXPECT_EQ(window.Run(WString(WTEXT("Extracting"))), 0);
  user.Wait();
  EXPECT_FALSE(window.State.IsStopRequested());
}

TEST_F(ProgressWindow, AnEarlyWorkerStillEndsTheDialog) {
  // The worker is done before the window exists; it waits for the
  // created-event, so its notice is not lost.
  CProgressWindow window;
  CScript script{&window};
  struct Early {
    static UInt32 Run(void *param) {
      auto *w = static_cast<CProgressWindow *>(param);
      w->CreatedEvent.Wait();
      PostMessageW(w->Window(), kWorkerDoneMessage, 0, 0);
      return 0;
    }
  };
  CThread worker;
  ASSERT_EQ(worker.Create(Early::Run, &window), S_OK);
  EXPECT_EQ(window.Run(WString(WTEXT("Extracting"))), 0);
  worker.Wait();
}

}  // namespace
