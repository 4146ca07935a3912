// CDialogWindow: the small base of the program's modal dialogs. One shared
// dialog procedure finds the object through the window's user data and
// dispatches to virtual handlers; an exception escaping a handler ends at
// the procedure (the message counts as handled) instead of unwinding
// through the system's dialog manager.
#pragma once

#include "platform/types.h"

class CDialogWindow {
 public:
  CDialogWindow() = default;
  CDialogWindow(const CDialogWindow &) = delete;
  CDialogWindow &operator=(const CDialogWindow &) = delete;
  virtual ~CDialogWindow() = default;

  virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  virtual bool OnInit() { return true; }
  virtual bool OnCommand(int code, int itemId, LPARAM control);
  virtual bool OnCommandMessage(WPARAM wParam, LPARAM lParam);
  virtual bool OnSize(WPARAM type, int width, int height) { return false; }
  virtual void OnHelp() {}
  virtual bool OnButtonClicked(int buttonId, HWND buttonWindow);
  virtual void OnOK() {}
  virtual void OnCancel() {}
  virtual void OnClose() {}
  virtual bool OnNotify(UINT controlId, LPNMHDR header) { return false; }
  virtual bool OnTimer(WPARAM timerId, LPARAM callback) { return false; }

  // DialogBoxParamW on the stored instance handle; returns its result.
  INT_PTR RunModal(LPCWSTR templateName, HWND owner);

  HWND Window() const { return _window; }

 private:
  static INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND _window = nullptr;
};
