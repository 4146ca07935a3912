// The "installer program" both benchmarked installers start: a GUI program
// that returns at once, so that the figures are the installers' own work.
// (A console program would also start a console host, which under Wine
// costs about 0.2 s per run and is no part of an installer.)
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) { return 0; }
