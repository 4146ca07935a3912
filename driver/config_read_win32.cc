// Finding the configuration block in a file through a sliding window.
#include <cstring>

#include "driver/config_block.h"

namespace {

class CFileCloser {
 public:
  explicit CFileCloser(HANDLE h) : _h(h) {}
  ~CFileCloser() { CloseHandle(_h); }

 private:
  HANDLE _h;
};

// Fills buffer[0..size) as far as the file allows; false on a read error.
bool ReadAvailable(HANDLE file, Byte *buffer, UInt32 size, UInt32 &got) {
  got = 0;
  while (got < size) {
    DWORD n = 0;
    if (!ReadFile(file, buffer + got, size - got, &n, nullptr))
      return false;
    if (n == 0)
      break;
    got += n;
  }
  return true;
}

}  // namespace

bool ReadConfigBlock(const WString &filePath, const char *startMarker, const char *endMarker, BString &text) {
  text.Empty();
  const HANDLE file = CreateFileW(filePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return false;
  CFileCloser closer(file);

  const UInt32 startLen = (UInt32)std::strlen(startMarker);
  const UInt32 endLen = (UInt32)std::strlen(endMarker);
  Byte window[kConfigWindowSize];
  UInt32 valid = 0;
  UInt64 dropped = 0;
  bool inText = false;
  for (;;) {
    UInt32 got = 0;
    if (!ReadAvailable(file, window + valid, kConfigWindowSize - valid, got))
      return false;
    if (got == 0) {
      // The end of the file inside the block means a cut file: its
      // configuration is incomplete and must not be used.
      return !inText;
    }
    valid += got;

    UInt32 pos = 0;
    for (;;) {
      if (!inText) {
        if (valid - pos < startLen)
          break;
        if (std::memcmp(window + pos, startMarker, startLen) == 0) {
          inText = true;
          pos += startLen;
        } else {
          pos++;
        }
      } else {
        if (valid - pos < endLen)
          break;
        if (std::memcmp(window + pos, endMarker, endLen) == 0)
          return true;
        if (window[pos] == 0)
          return false;
        text += (char)window[pos];
        pos++;
      }
    }
    std::memmove(window, window + pos, valid - pos);
    valid -= pos;
    dropped += pos;
    // No block within the limit is the normal case of a plain stub; a block
    // that runs past it is damaged.
    if (dropped > kConfigScanLimit)
      return !inText;
  }
}
