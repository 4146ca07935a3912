// The packer's status output (see status_display.h).
#include "tools/packer_main/status_display.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
// The Windows runtime spells these POSIX calls with a leading underscore.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

// Ten redraws a second: smooth to the eye, negligible for a terminal.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 24;
// Sizes are shown in decimal megabytes of 10^6 bytes.
constexpr double kMegabyte = 1e6;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

EStatusMode StatusModeForStderr() {
  // A terminal gets a redrawn status line; redirected output gets one plain line per step.
  return isatty(fileno(stderr)) != 0 ? EStatusMode::kTerminal : EStatusMode::kLines;
}

void CStatusDisplay::Step(const std::string &step) {
  // The previous step's line is finished first, so only one drawer thread ever runs at a time.
  EndStep();
  _step = step;
  _start = std::chrono::steady_clock::now();
  _haveProgress = false;
  _done = 0;
  _total = 0;
  if (_mode == EStatusMode::kLines)
    std::fprintf(stderr, "%s...\n", step.c_str());
  if (_mode != EStatusMode::kTerminal)
    return;
  _running = true;
  // Only terminal mode starts a drawer: quiet mode prints nothing, and lines mode has already
  // printed its line above.
  _drawer = std::thread([this] { DrawLoop(); });
}

void CStatusDisplay::Progress(UInt64 done, UInt64 total) {
  // Only stores the figures; the drawer thread shows them on its next redraw.
  _total = total;
  _done = done;
  _haveProgress = true;
}

void CStatusDisplay::EndStep() {
  if (!_running)
    return;
  // Clearing the flag lets the loop finish its current sleep and exit. The final line is drawn
  // only after the join, so the two threads never write at once.
  _running = false;
  _drawer.join();
  Draw("+", true);
  std::fputs("\n", stderr);
  _lastWidth = 0;
}

void CStatusDisplay::DrawLoop() {
  static const char *const kSpinner[] = {"|", "/", "-", "\\"};
  for (unsigned turn = 0; _running; turn++) {
    Draw(kSpinner[turn % 4], false);
    std::this_thread::sleep_for(kRedrawInterval);
  }
}

void CStatusDisplay::Draw(const char *mark, bool final) {
  const double seconds = SecondsSince(_start);
  char line[256];
  int width;
  if (_haveProgress) {
    const UInt64 total = _total;
    UInt64 done = _done;
    // Clamped so the bar never overfills, and a total of 0 shows as complete. E.g. 3000000 of
    // 12000000 bytes is a share of 0.25: 6 of 24 marks, 25%, 3.0/12.0 MB.
    if (done > total)
      done = total;
    const double share = total == 0 ? 1.0 : double(done) / double(total);
    char bar[kBarWidth + 1];
    const int filled = int(share * kBarWidth);
    for (int i = 0; i < kBarWidth; i++)
      bar[i] = i < filled ? '#' : '.';
    bar[kBarWidth] = '\0';
    width = std::snprintf(line, sizeof(line), "[%s] %s [%s] %3d%%  %.1f/%.1f MB  %.1f s%s", mark, _step.c_str(), bar,
                          int(share * 100), double(done) / kMegabyte, double(total) / kMegabyte, seconds,
                          final ? " done" : "");
  } else if (final) {
    width = std::snprintf(line, sizeof(line), "[%s] %s... done in %.1f s", mark, _step.c_str(), seconds);
  } else {
    width = std::snprintf(line, sizeof(line), "[%s] %s... %.1f s", mark, _step.c_str(), seconds);
  }
  if (width < 0)
    return;
  // snprintf returns the untruncated length, so a line longer than the buffer is cut to 255
  // characters.
  const size_t drawn = size_t(width) < sizeof(line) ? size_t(width) : sizeof(line) - 1;
  // Blanks over the rest of a longer earlier line. One write per redraw:
  // standard error is unbuffered, and a console that gets a formatted line
  // piece by piece redraws piece by piece.
  std::string text = "\r";
  text.append(line, drawn);
  if (_lastWidth > drawn)
    text.append(_lastWidth - drawn, ' ');
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  _lastWidth = drawn;
}
