// The small modal window shown while the worker extracts: a progress bar,
// the percentage in the title, and Cancel guarded by an "Abort Install"
// confirmation that holds the worker while it is open. It ends when the
// worker posts kWorkerDoneMessage.
#pragma once

#include "common/dialog_window.h"
#include "common/text_string.h"
#include "extract/progress_bar_model.h"
#include "extract/progress_state.h"

constexpr UINT kWorkerDoneMessage = WM_APP + 1;  // 0x8001, both parameters 0
constexpr UINT_PTR kProgressTimerId = 3;
constexpr UINT kProgressDialogId = 97;
constexpr int kProgressBarId = 100;

// Raised when the window's created-event cannot be made.
struct CProgressEventError {};

class CProgressWindow : public CDialogWindow {
 public:
  // Raises an exception when the created-event cannot be made: without it
  // the worker could not know when it may post its end notice.
  CProgressWindow();
  ~CProgressWindow() override;

  // Shows the dialog modally with no owner until it ends.
  INT_PTR Run(const WString &title);

  // Signalled while the window initialises; the worker waits for it before
  // posting its end notice, so the notice never arrives before the window.
  CManualResetEvent CreatedEvent;
  CProgressState State;
  Int32 IconId = -1;

  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool OnInit() override;
  bool OnButtonClicked(int buttonId, HWND buttonWindow) override;
  void OnCancel() override;
  void OnClose() override;
  bool OnTimer(WPARAM timerId, LPARAM callback) override;

 private:
  void EndDialogWith(INT_PTR result) { EndDialog(Window(), result); }

  UINT_PTR _timerId = 0;
  WString _title;
  CProgressBarModel _bar;
  HWND _barWindow = nullptr;
  bool _inMessageBox = false;
  bool _endDeferred = false;
};
