/*
 * Routes every message of a modal dialog to the object's virtual handlers. RunModal passes the
 * object through DialogBoxParamW's parameter, and DialogProcedure stores it in the window's user
 * data at WM_INITDIALOG and reads it back on every later message. OnMessage sorts messages by
 * kind, and WM_COMMAND goes through OnCommandMessage, OnCommand and OnButtonClicked to the OK,
 * Cancel, Close and Help handlers.
 */
#include "common/dialog_window.h"

#include "common/messages.h"

INT_PTR CALLBACK CDialogWindow::DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The pointer is stored before the lookup below, so WM_INITDIALOG itself already reaches the
  // object.
  if (message == WM_INITDIALOG)
    SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
  CDialogWindow *dialog = reinterpret_cast<CDialogWindow *>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages that arrive before WM_INITDIALOG find no object and are left to the dialog manager.
  if (!dialog)
    return FALSE;
  if (message == WM_INITDIALOG)
    dialog->_window = window;
  try {
    return dialog->OnMessage(message, wParam, lParam) ? TRUE : FALSE;
  } catch (...) {
    return TRUE;
  }
}

bool CDialogWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      return OnSize(wParam, LOWORD(lParam), HIWORD(lParam));
    case WM_NOTIFY:
      return OnNotify((UINT)wParam, reinterpret_cast<LPNMHDR>(lParam));
    case WM_HELP:
      OnHelp();
      return true;
    case WM_INITDIALOG:
      return OnInit();
    case WM_COMMAND:
      return OnCommandMessage(wParam, lParam);
    case WM_TIMER:
      return OnTimer(wParam, lParam);
    default:
      return false;
  }
}

bool CDialogWindow::OnCommandMessage(WPARAM wParam, LPARAM lParam) {
  // For example, wParam 0x00000001 gives code 0 (BN_CLICKED) and item 1 (IDOK), which ends in
  // OnOK.
  return OnCommand((int)HIWORD(wParam), (int)LOWORD(wParam), lParam);
}

bool CDialogWindow::OnCommand(int code, int itemId, LPARAM control) {
  if (code == BN_CLICKED)
    return OnButtonClicked(itemId, reinterpret_cast<HWND>(control));
  return false;
}

bool CDialogWindow::OnButtonClicked(int buttonId, HWND buttonWindow) {
  switch (buttonId) {
    case IDOK:
      OnOK();
      return true;
    case IDCANCEL:
      OnCancel();
      return true;
    case IDCLOSE:
      OnClose();
      return true;
    case IDHELP:
      OnHelp();
      return true;
    default:
      return false;
  }
}

INT_PTR CDialogWindow::RunModal(LPCWSTR templateName, HWND owner) {
  return DialogBoxParamW(g_instanceHandle, templateName, owner, DialogProcedure, reinterpret_cast<LPARAM>(this));
}
