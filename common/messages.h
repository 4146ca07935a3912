// Texts that come from the system or from the program's string table, and
// the program's one error box.
#pragma once

#include "common/text_string.h"

// The program's instance handle, stored by the entry point before anything
// else runs; string resources and dialog templates are loaded from it.
extern HINSTANCE g_instanceHandle;

// A string-table entry (language-neutral lookup), empty when it is missing.
WString LoadResourceText(UInt32 id);
// LoadResourceText(id) with every "{0}" replaced by `argument`.
WString FormatResourceText(UInt32 id, const WString &argument);
// The system's text for a Windows error or an HRESULT, without the trailing
// line break; "Error #" and 8 hexadecimal digits when the system has none.
// Inserts such as "%1" are left for the caller.
WString SystemErrorText(UInt32 code);
// MessageBoxW with the caption "Quellfield Installer" and the error icon.
int ShowInstallerError(HWND owner, const WString &text);
