// The installer's process entry point. The command-line argument the
// runtime passes is ignored: the full line comes from GetCommandLineW.
#include "common/messages.h"
#include "driver/dll_hardening.h"
#include "driver/entry_point.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  g_instanceHandle = instance;
  HardenDllLoading();
  const CRunInputs inputs = PrepareRunInputs(WString(GetCommandLineW()), instance);
  return RunInstaller(inputs, LinkedExtraction());
}
