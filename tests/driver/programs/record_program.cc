// Test program without a window: records its command line and current
// folder, stays alive for a while, records "end" and exits.
#include "program_record.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  RecordStart();
  Sleep(LifetimeMs(0));
  AppendRecord(L"end");
  return 7;
}
