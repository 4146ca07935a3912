/*
 * Loads string-table texts and the system's error texts, and shows the installer's error box.
 * Every resource load goes through g_instanceHandle, so the entry point must set it before any
 * call here. FormatResourceText builds on LoadResourceText.
 */
#include "common/messages.h"

#include "common/text_services.h"

HINSTANCE g_instanceHandle = nullptr;

namespace {

// LoadStringW cuts a long entry to the buffer; a load that leaves at least
// two units free proves the entry was whole.
const int kFirstBufferSize = 256;

}  // namespace

WString LoadResourceText(UInt32 id) {
  WString text;
  WChar small[kFirstBufferSize];
  int n = LoadStringW(g_instanceHandle, id, small, kFirstBufferSize);
  // A result of 254 or less is surely whole; a result of 255 may be cut, so the load is retried
  // with 512, 1024 and so on.
  if (n <= kFirstBufferSize - 2) {
    // A negative result is taken as an empty text.
    text.SetFrom(small, n < 0 ? 0 : (UInt32)n);
    return text;
  }
  for (UInt32 size = 2 * kFirstBufferSize;; size *= 2) {
    WChar *buffer = text.GetBuffer(size);
    n = LoadStringW(g_instanceHandle, id, buffer, (int)size);
    if (n <= (int)size - 2)
      break;
  }
  // The length is taken by scanning to the terminator LoadStringW wrote.
  text.ReleaseBufferScan();
  return text;
}

WString FormatResourceText(UInt32 id, const WString &argument) { return FormatTemplate(LoadResourceText(id), argument); }

WString SystemErrorText(UInt32 code) {
  WChar *buffer = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
                                 nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  WString text;
  if (n != 0 && buffer) {
    text.SetFrom(buffer, n);
    if (text.Len() >= 2 && text[text.Len() - 2] == '\r' && text.Back() == '\n')
      text = text.Left(text.Len() - 2);
  }
  if (buffer)
    LocalFree(buffer);
  if (text.IsEmpty()) {
    text = WTEXT("Error #");
    // Eight hexadecimal digits, highest first: 0x80004005 gives "Error #80004005".
    for (int shift = 28; shift >= 0; shift -= 4) {
      const UInt32 d = (code >> shift) & 0xF;
      text += (WChar)(d < 10 ? '0' + d : 'A' + d - 10);
    }
  }
  return text;
}

int ShowInstallerError(HWND owner, const WString &text) {
  return MessageBoxW(owner, text, WTEXT("Quellfield Installer"), MB_ICONERROR);
}
