// quellfield-pack: turns a folder (or a list of files) and a configuration
// into a finished installer: the prebuilt stub with its digest table
// filled, the configuration block and the 7z archive.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tools/packer_main/pack_job.h"
#include "tools/packer_main/status_display.h"

namespace {

const char kUsage[] =
    "Usage: quellfield-pack <folder | file...> -o <Setup.exe> [options]\n"
    "\n"
    "Builds an installer: the stub unpacks the payload into a fresh temporary\n"
    "folder, checks every file's SHA-512, starts the installer program, waits\n"
    "for it and removes the folder. At most 20 files; folders are kept.\n"
    "\n"
    "Configuration (what the stub does; all optional):\n"
    "  --title TEXT              caption of the start question\n"
    "  --begin-prompt TEXT       yes/no question asked before unpacking\n"
    "  --progress yes|no         show the progress window (default yes)\n"
    "  --directory TEXT          text put before --run-program (default .\\)\n"
    "  --run-program CMDLINE     command line started directly; %%T is the\n"
    "                            temporary folder\n"
    "  --execute-file FILE       file started through the shell (elevated when\n"
    "                            it is an .exe)\n"
    "  --execute-parameters TEXT parameters for --execute-file\n"
    "  --config FILE             a UTF-8 configuration text (Key=\"value\" lines)\n"
    "  With no configuration at all the installer starts SetupQuellfield.exe\n"
    "  through the shell; with a configuration that names neither\n"
    "  --execute-file nor --run-program it runs setup.exe from the payload.\n"
    "\n"
    "Compression:\n"
    "  --method lzma2|lzma|copy|bcj2   (default lzma2, in blocks the stub decodes\n"
    "                            on several threads)\n"
    "  --level 0-9               compression level (default 7)\n"
    "  --block-size MIB          LZMA2 block size in MiB (default 4)\n"
    "  --threads N               compression threads (default: all processors)\n"
    "  --no-x86                  no x86 converter for executables\n"
    "  --non-solid               one folder per file\n"
    "\n"
    "Other:\n"
    "  --stub FILE               the prebuilt stub (default: installer_stub.exe\n"
    "                            beside this program)\n"
    "  -q, --quiet               no status lines or progress bar, and no summary;\n"
    "                            errors and warnings are still reported\n"
    "  -h, --help                this text\n"
    "\n"
    "Examples:\n"
    "  quellfield-pack payload -o Setup.exe\n"
    "  quellfield-pack payload -o Setup.exe --title \"Demo\" --begin-prompt \"Install Demo?\" \\\n"
    "      --execute-file SetupQuellfield.exe\n"
    "  quellfield-pack app.exe readme.txt -o Setup.exe --run-program \"app.exe /install\"\n"
    "  quellfield-pack payload -o Setup.exe --config setup.cfg --method lzma --level 9\n";

// Writes the message with the program's prefix and returns 1, so callers can return it directly as
// the exit status.
int Fail(const std::string &message) {
  std::fprintf(stderr, "quellfield-pack: %s\n", message.c_str());
  return 1;
}

// The QF_STUB environment variable wins. Otherwise the stub is looked for beside this program,
// then in ../driver relative to it. Failing both, the bare name is left to be resolved against the
// current folder when the stub is read.
std::string DefaultStub(const char *argv0) {
  if (const char *env = std::getenv("QF_STUB"))
    return env;
  std::error_code error;
  // If the absolute path cannot be formed, self stays empty and both candidates are tried relative
  // to the current folder.
  const std::filesystem::path self = std::filesystem::absolute(std::filesystem::u8path(argv0), error);
  for (const char *candidate : {"installer_stub.exe", "../driver/installer_stub.exe"}) {
    const auto path = self.parent_path() / candidate;
    if (std::filesystem::exists(path, error))
      return path.u8string();
  }
  return "installer_stub.exe";
}

}  // namespace

int main(int argc, char **argv) {
  CPackOptions options;
  options.StubPath = DefaultStub(argv[0]);
  bool quiet = false;
  // hardware_concurrency may report 0 when the count is unknown, and one thread is used then. This
  // default is not held to the 1-64 range that --threads enforces.
  const unsigned hardware = std::thread::hardware_concurrency();
  options.Threads = hardware ? hardware : 1;
  // Each of these options adds a key and a value to the configuration, in command-line order;
  // giving an option twice adds two pairs.
  static const struct {
    const char *option, *key;
  } kConfigOptions[] = {{"--title", "Title"},
                        {"--begin-prompt", "BeginPrompt"},
                        {"--progress", "Progress"},
                        {"--directory", "Directory"},
                        {"--run-program", "RunProgram"},
                        {"--execute-file", "ExecuteFile"},
                        {"--execute-parameters", "ExecuteParameters"}};
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    // Takes the next argument as the option's value and advances i past it, so a value starting
    // with '-' is never read as an option. It returns false when the option is the last argument.
    auto value = [&](std::string &out) {
      if (i + 1 >= argc)
        return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    bool handled = false;
    for (const auto &c : kConfigOptions) {
      if (arg == c.option) {
        if (!value(v))
          return Fail(arg + " needs a value");
        options.ConfigPairs.emplace_back(c.key, v);
        handled = true;
      }
    }
    // The configuration options are done; what remains are the packer's own options, plain inputs,
    // or unknown words starting with a dash.
    if (handled)
      continue;
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "-q" || arg == "--quiet") {
      quiet = true;
    } else if (arg == "-o" || arg == "--output") {
      if (!value(options.Output))
        return Fail("-o needs a file name");
    } else if (arg == "--stub") {
      if (!value(options.StubPath))
        return Fail("--stub needs a file name");
    } else if (arg == "--config") {
      if (!value(options.ConfigFile))
        return Fail("--config needs a file name");
    } else if (arg == "--method") {
      if (!value(v))
        return Fail("--method needs a value");
      if (v == "lzma2") options.Method = EPackMethod::kLzma2;
      else if (v == "lzma") options.Method = EPackMethod::kLzma;
      else if (v == "copy") options.Method = EPackMethod::kCopy;
      else if (v == "bcj2") options.Method = EPackMethod::kBcj2;
      else return Fail("unknown method '" + v + "' (lzma2, lzma, copy, bcj2)");
    } else if (arg == "--level") {
      // Only a single digit is accepted, so "10" and "07" are refused along with non-numbers.
      if (!value(v) || v.size() != 1 || v[0] < '0' || v[0] > '9')
        return Fail("--level needs a number from 0 to 9");
      options.Level = (UInt32)(v[0] - '0');
    } else if (arg == "--block-size") {
      // atoi reads a leading number and ignores the rest, so "8MiB" counts as 8, while "abc"
      // counts as 0 and is refused.
      if (!value(v) || std::atoi(v.c_str()) <= 0 || std::atoi(v.c_str()) > 1024)
        return Fail("--block-size needs a size in MiB from 1 to 1024");
      // MiB to bytes, e.g. 8 << 20 is 8388608.
      options.BlockSize = (UInt64)std::atoi(v.c_str()) << 20;
    } else if (arg == "--threads") {
      if (!value(v) || std::atoi(v.c_str()) <= 0 || std::atoi(v.c_str()) > 64)
        return Fail("--threads needs a number from 1 to 64");
      options.Threads = (UInt32)std::atoi(v.c_str());
    } else if (arg == "--no-x86") {
      options.X86ForExecutables = false;
    } else if (arg == "--non-solid") {
      options.Solid = false;
    } else if (!arg.empty() && arg[0] == '-') {
      // A lone "-" also lands here as an unknown option.
      return Fail("unknown option '" + arg + "' (see --help)");
    } else {
      // Everything else is a payload input, so inputs and options may be given in any order.
      options.Inputs.push_back(arg);
    }
  }
  if (options.Inputs.empty())
    return Fail("no payload given (a folder or files; see --help)");
  if (options.Output.empty())
    return Fail("no output given (-o Setup.exe)");

  CPackReport report;
  std::string error;
  bool ok;
  {
    // The display lives only for the job: it ends with this block, before any error, warning or
    // summary is printed.
    CStatusDisplay status(quiet ? EStatusMode::kQuiet : StatusModeForStderr());
    // The step callback switches the display's current step, and the progress callback reaches it
    // from the compressing threads while compressing runs.
    ok = RunPackJob(
        options, report, [&](const std::string &step) { status.Step(step); }, &error,
        [&](UInt64 done, UInt64 total) { status.Progress(done, total); });
  }
  if (!ok)
    return Fail(error);
  // Warnings are printed even with --quiet; a failed job has already printed its error and
  // returned above.
  for (const std::string &warning : report.Warnings)
    std::fprintf(stderr, "quellfield-pack: warning: %s\n", warning.c_str());
  if (quiet)
    return 0;
  // The total is the sum of the three parts the image is made of: a 200000-byte stub, a 300-byte
  // configuration and a 5000000-byte archive give 5200300 bytes.
  std::printf("%s: %zu files, %zu folders, %llu bytes of payload -> %llu bytes "
              "(stub %llu, configuration %llu, archive %llu); every digest checked\n",
              options.Output.c_str(), report.Files, report.Folders, (unsigned long long)report.PayloadBytes,
              (unsigned long long)(report.StubBytes + report.ConfigBytes + report.ArchiveBytes),
              (unsigned long long)report.StubBytes, (unsigned long long)report.ConfigBytes,
              (unsigned long long)report.ArchiveBytes);
  return 0;
}
