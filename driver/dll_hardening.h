// Start-up hardening against DLL planting: a program started from a
// downloads folder must not load a system DLL that lies beside it.
#pragma once

// Restricts the default DLL search path to the system folder and added
// folders; where the system lacks that (or is version 6.0, where it is
// unreliable), preloads the DLLs the program would otherwise search for,
// by full path from the system folder. Nothing the caller can see fails.
void HardenDllLoading();

// The fallback alone: loads the fixed list from the system folder.
void PreloadSystemDlls();
