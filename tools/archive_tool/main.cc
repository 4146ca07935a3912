// quellfield-7z: lists, tests and extracts 7z archives (plain .7z files or
// installers that carry one) with the same 7z reader the installer stub uses.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "archive/7z/handler_factory.h"
#include "common/prop_value.h"
#include "common/property_ids.h"
#include "tools/archive_tool/tool_extract_callback.h"
#include "tools/common/std_file_streams.h"
#include "tools/common/utf8_text.h"

namespace {

// Shown on standard output for -h or --help, and on standard error when there are no arguments or
// a usage error.
const char kUsage[] =
    "Usage: quellfield-7z <command> <archive> [-o<folder>]\n"
    "\n"
    "Commands:\n"
    "  l   list the items with their properties\n"
    "  t   test: decode every item and check its CRC\n"
    "  x   extract every item into the output folder (default: the current one)\n"
    "\n"
    "The archive may be a .7z file or an installer that carries one within its\n"
    "first 8 MiB. Item paths with a \"..\" part or an absolute, drive or stream form\n"
    "are never written. The exit code is 0 only when every item is fine; each\n"
    "failing item gets one line on standard error.\n"
    "\n"
    "Examples:\n"
    "  quellfield-7z l payload.7z\n"
    "  quellfield-7z t Setup.exe\n"
    "  quellfield-7z x payload.7z -oout\n";

// Search the whole first 8 MiB, as the stub does, so installers open too.
constexpr UInt64 kSearchLimit = 8u << 20;

// Zeroes the variant so it starts empty before GetProperty fills it, and clears it on scope exit
// so a string held by the variant is released.
struct CProp {
  PROPVARIANT v;
  CProp() { std::memset(&v, 0, sizeof(v)); }
  ~CProp() { ClearPropValue(&v); }
};

std::string TimeText(const FILETIME &t) {
  const UInt64 ticks = ((UInt64)t.dwHighDateTime << 32) | t.dwLowDateTime;
  // Ticks below this constant cannot be subtracted in unsigned arithmetic, so they print as
  // nineteen spaces, the width of the time column.
  if (ticks < 116444736000000000ull)
    return "                   ";
  // The difference is in 100 ns units, so dividing by ten million gives whole seconds for gmtime.
  const std::time_t seconds = (std::time_t)((ticks - 116444736000000000ull) / 10000000);
  std::tm parts{};
#ifdef _WIN32
  gmtime_s(&parts, &seconds);
#else
  gmtime_r(&seconds, &parts);
#endif
  char text[32];
  std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

std::string AttribText(UInt32 a, bool isDir) {
  std::string s = ".....";
  // Each flag letter has a fixed column and shows a dot when clear, e.g. attrib 0x21 gives
  // ".R..A". A folder shows D even without bit 0x10.
  if (isDir || (a & 0x10)) s[0] = 'D';
  if (a & 0x01) s[1] = 'R';
  if (a & 0x02) s[2] = 'H';
  if (a & 0x04) s[3] = 'S';
  if (a & 0x20) s[4] = 'A';
  return s;
}

int List(IArchiveHandler *handler) {
  UInt32 count = 0;
  handler->GetItemCount(&count);
  std::printf("%-19s %-5s %12s %12s %-8s  %s\n", "Modified (UTC)", "Attr", "Size", "Packed", "CRC", "Name");
  UInt64 totalSize = 0;
  for (UInt32 i = 0; i < count; i++) {
    // Properties the handler leaves empty or gives another type show as blanks, "(no name)" or
    // size 0, so one odd item cannot stop the listing.
    CProp path, isDir, size, pack, attrib, mtime, encrypted, crc, anti;
    handler->GetProperty(i, kItemPropPath, &path.v);
    handler->GetProperty(i, kItemPropIsDir, &isDir.v);
    handler->GetProperty(i, kItemPropSize, &size.v);
    handler->GetProperty(i, kItemPropPackSize, &pack.v);
    handler->GetProperty(i, kItemPropAttrib, &attrib.v);
    handler->GetProperty(i, kItemPropMTime, &mtime.v);
    handler->GetProperty(i, kItemPropEncrypted, &encrypted.v);
    handler->GetProperty(i, kItemPropCrc, &crc.v);
    handler->GetProperty(i, kItemPropIsAnti, &anti.v);
    const bool dir = isDir.v.vt == VT_BOOL && isDir.v.boolVal;
    const std::string name =
        path.v.vt == VT_BSTR ? ToUtf8(path.v.bstrVal, SysStringLen(path.v.bstrVal)) : std::string("(no name)");
    const std::string when = mtime.v.vt == VT_FILETIME ? TimeText(mtime.v.filetime) : std::string(19, ' ');
    const UInt64 bytes = size.v.vt == VT_UI8 ? VariantUInt64(size.v) : 0;
    // The total sums unpacked sizes only, and items without a size property add nothing.
    totalSize += bytes;
    char packText[24] = "";
    if (pack.v.vt == VT_UI8)
      std::snprintf(packText, sizeof(packText), "%llu", (unsigned long long)VariantUInt64(pack.v));
    char crcText[12] = "";
    if (crc.v.vt == VT_UI4)
      std::snprintf(crcText, sizeof(crcText), "%08X", (unsigned)crc.v.ulVal);
    std::string flags;
    if (anti.v.vt == VT_BOOL && anti.v.boolVal)
      flags += " [anti]";
    if (encrypted.v.vt == VT_BOOL && encrypted.v.boolVal)
      flags += " [encrypted]";
    std::printf("%-19s %-5s %12llu %12s %-8s  %s%s\n", when.c_str(),
                AttribText(attrib.v.vt == VT_UI4 ? attrib.v.ulVal : 0, dir).c_str(), (unsigned long long)bytes,
                packText, crcText, name.c_str(), flags.c_str());
  }
  std::printf("%u items, %llu bytes\n", count, (unsigned long long)totalSize);
  return 0;
}

int Extract(IArchiveHandler *handler, const std::string &folder, bool testOnly) {
  CRef<CToolExtractCallback> callback(new CToolExtractCallback(handler, folder, testOnly));
  // Requests every item, as the t and x commands promise, with mode 1 for testing and 0 for
  // extraction.
  const HRESULT result = handler->Extract(nullptr, 0xFFFFFFFF, testOnly ? 1 : 0, callback);
  int failures = 0;
  // Per-item errors are printed first, so a run that also fails as a whole still names each
  // failing item.
  for (const CItemOutcome &o : callback->Outcomes) {
    if (!o.Error.empty()) {
      std::fprintf(stderr, "ERROR: %s: %s\n", o.Path.c_str(), o.Error.c_str());
      failures++;
    }
  }
  // A failing Extract call takes precedence over item failures for the message, but both end with
  // exit code 2.
  if (result != S_OK) {
    std::fprintf(stderr, "ERROR: the archive could not be %s (code 0x%08X)\n", testOnly ? "tested" : "extracted",
                 (unsigned)result);
    return 2;
  }
  if (failures) {
    std::fprintf(stderr, "%d of %zu items failed\n", failures, callback->Outcomes.size());
    return 2;
  }
  std::printf("%s %zu items: everything is fine\n", testOnly ? "Tested" : "Extracted", callback->Outcomes.size());
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2 || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help")) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? 1 : 0;
  }
  const std::string command = argv[1];
  std::string archive, folder = ".";
  for (int i = 2; i < argc; i++) {
    const std::string arg = argv[i];
    // -o takes its folder attached (-oout) or from the next argument. A trailing bare -o leaves
    // the folder empty, which the check below rejects.
    if (arg.rfind("-o", 0) == 0) {
      folder = arg.size() > 2 ? arg.substr(2) : (i + 1 < argc ? argv[++i] : "");
    } else if (archive.empty()) {
      archive = arg;
    } else {
      std::fprintf(stderr, "quellfield-7z: unexpected argument '%s'\n%s", arg.c_str(), kUsage);
      return 1;
    }
  }
  // Usage errors exit with 1, while failures on the archive itself exit with 2.
  if ((command != "l" && command != "t" && command != "x") || archive.empty() || folder.empty()) {
    std::fprintf(stderr, "quellfield-7z: %s\n%s", archive.empty() ? "no archive given" : "unknown command",
                 kUsage);
    return 1;
  }
  std::FILE *file = OpenToolFile(archive, false);
  if (!file) {
    std::fprintf(stderr, "ERROR: cannot open %s\n", archive.c_str());
    return 2;
  }
  CRef<ISeekableReader> stream(new CStdFileReader(file));
  CRef<IArchiveHandler> handler(Create7zHandler());
  if (!handler) {
    std::fprintf(stderr, "ERROR: out of memory\n");
    return 2;
  }
  const UInt64 limit = kSearchLimit;
  const HRESULT opened = handler->Open(stream, &limit, nullptr);
  if (opened != S_OK) {
    CProp flags;
    // After a failed Open the error flags still choose the message. Bit 0x1 means no archive was
    // found, otherwise S_FALSE means damaged data, and any other code gives the generic text.
    handler->GetArchiveProp(kArcPropErrorFlags, &flags.v);
    const UInt32 f = flags.v.vt == VT_UI4 ? flags.v.ulVal : 0;
    std::fprintf(stderr, "ERROR: %s: %s\n", archive.c_str(),
                 (f & 1) || opened == S_FALSE ? ((f & 1) ? "no 7z archive found" : "the archive is damaged")
                                              : "cannot be opened");
    return 2;
  }
  CProp warnings;
  handler->GetArchiveProp(kArcPropWarningFlags, &warnings.v);
  // Warnings do not stop the command; they only add a line on standard error.
  if (warnings.v.vt == VT_UI4 && warnings.v.ulVal)
    std::fprintf(stderr, "WARNING: the archive uses features this reader skips (flags 0x%X)\n",
                 (unsigned)warnings.v.ulVal);
  // Listing exits 0 once the archive is open; only t and x judge the items.
  if (command == "l")
    return List(handler);
  return Extract(handler, folder, command == "t");
}
