// bsdtar and py7zr as independent checkers of our archives (see
// writer_tool_check.h).
#include "writer_tool_check.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

constexpr UInt64 kUnixEpochInFileTime = 116444736000000000ull;  // 1970-01-01 in 100 ns units
constexpr UInt64 kTicksPerSecond = 10000000;

// Runs `command` through the shell; returns its exit status and output.
int Run(const std::string &command, std::string &output) {
  // Output starts empty, so a failed popen leaves nothing from an earlier run.
  output.clear();
  // A reader that loops on a bad archive must not hang the suite.
  FILE *pipe = popen(("timeout 60 " + command + " 2>&1").c_str(), "r");
  if (pipe == nullptr)
    return -1;
  char buffer[4096];
  size_t n;
  // Reads stdout and stderr together (merged by 2>&1) until end of file, so any warning a tool
  // prints becomes part of `output`.
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    output.append(buffer, n);
  const int status = pclose(pipe);
  // A command killed by a signal counts as -1. A command stopped by timeout exits nonzero, so a
  // hang reads as a failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WriteFile(const std::string &path, const std::vector<Byte> &data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
  // False if the file could not be opened or any byte failed to write.
  return bool(out);
}

bool ReadFile(const std::string &path, std::vector<Byte> &data) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  // Reads in binary mode, byte for byte, so the content compares exactly with the item's data.
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Anti items are expected neither in listings nor on disk, so every check skips them.
bool IsRealItem(const N7zOut::CWriteItem &item) { return !item.isAnti; }

// Every file and directory under `dir` as the items describe them.
std::string CompareExtracted(const std::string &dir, const std::vector<CToolItem> &items) {
  // Each problem adds one line, and an empty result means everything matched; callers derive the
  // verdict from that emptiness.
  std::ostringstream problems;
  size_t expectedEntries = 0;
  for (const CToolItem &t : items) {
    if (!IsRealItem(t.item))
      continue;
    expectedEntries++;
    const std::string path = dir + "/" + t.name;
    struct stat st;
    // lstat does not follow links, so a symlink fails the regular-file test below and is reported
    // as differing content.
    if (lstat(path.c_str(), &st) != 0) {
      problems << "missing: " << t.name << "\n";
      continue;
    }
    // For directories only the kind is checked, not their times.
    if (t.item.isDir) {
      if (!S_ISDIR(st.st_mode))
        problems << "not a directory: " << t.name << "\n";
      continue;
    }
    std::vector<Byte> data;
    // A non-regular or unreadable file is reported without its bytes being compared.
    if (!S_ISREG(st.st_mode) || !ReadFile(path, data) || data != t.item.data)
      problems << "content differs: " << t.name << "\n";
    if (t.item.mTimeDefined) {
      // FILETIME counts 100 ns ticks from 1601, and integer division drops the sub-second part.
      // For example, an mTime of the epoch constant plus 1622548800 * 10^7 gives 1622548800
      // seconds.
      const Int64 seconds = Int64((t.item.mTime - kUnixEpochInFileTime) / kTicksPerSecond);
      if (Int64(st.st_mtime) != seconds)
        problems << "write time differs: " << t.name << " " << st.st_mtime << " != " << seconds << "\n";
    }
  }
  // Nothing beyond the items (parent folders of listed items are items too).
  size_t found = 0;
  // Counts every file and directory under `dir` recursively. It must equal the number of real
  // items, so stray extras or unlisted parent folders are caught: "bin" and "bin/app.exe" make 2.
  for (auto it = std::filesystem::recursive_directory_iterator(dir);
       it != std::filesystem::recursive_directory_iterator(); ++it)
    found++;
  if (found != expectedEntries)
    problems << "extracted " << found << " entries, expected " << expectedEntries << "\n";
  return problems.str();
}

std::string Quote(const std::string &s) { return "'" + s + "'"; }

}  // namespace

CToolItem MakeFileItem(const std::string &name, std::vector<Byte> data, UInt64 mTime) {
  CToolItem t;
  t.name = name;
  // The writer gets the converted name, while `name` keeps the UTF-8 text that tool output is
  // compared against.
  t.item.name = N7zOut::NameFromUtf8(name.c_str());
  t.item.data = std::move(data);
  t.item.mTimeDefined = true;
  t.item.mTime = mTime;
  t.item.attribDefined = true;
  t.item.attrib = 0x20;  // archive
  return t;
}

CToolItem MakeDirItem(const std::string &name, UInt64 mTime) {
  // Starts from a file item with no data, then switches the flag and attributes to a directory.
  CToolItem t = MakeFileItem(name, {}, mTime);
  t.item.isDir = true;
  t.item.attrib = 0x10;  // directory
  return t;
}

CTempDir::CTempDir() {
  // mkdtemp fills in the X's in place. On failure _path stays empty and the destructor removes
  // nothing.
  char pattern[] = "/tmp/qf-writer-XXXXXX";
  if (mkdtemp(pattern) != nullptr)
    _path = pattern;
}

CTempDir::~CTempDir() {
  if (!_path.empty()) {
    // The error_code overload keeps remove_all from throwing out of a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
  }
}

bool HaveBsdtar() {
  std::string out;
  // The tool counts as present only if its version command exits 0; the shell's "not found" status
  // is nonzero.
  return Run("bsdtar --version", out) == 0;
}

bool HavePy7zr() {
  std::string out;
  // Availability means the python3 at this fixed path can import py7zr, the same interpreter the
  // check later runs.
  return Run("/usr/bin/python3 -c 'import py7zr'", out) == 0;
}

CToolResult CheckWithBsdtar(const std::vector<Byte> &archive, const std::vector<CToolItem> &items) {
  CToolResult result;
  // Reports kToolMissing without writing anything, so callers can skip instead of failing.
  if (!HaveBsdtar()) {
    result.verdict = EToolVerdict::kToolMissing;
    return result;
  }
  CTempDir temp;
  // The archive and the extraction folder both live inside `temp` and disappear with it on every
  // return.
  const std::string file = temp.Path() + "/a.7z", out = temp.Path() + "/out";
  if (!WriteFile(file, archive) || mkdir(out.c_str(), 0700) != 0) {
    result.details = "cannot prepare " + temp.Path();
    return result;
  }
  // bsdtar -t prints one path per line, directories with a trailing slash.
  std::string listing;
  if (Run("bsdtar -tf " + Quote(file), listing) != 0) {
    result.details = "bsdtar -t failed:\n" + listing;
    return result;
  }
  std::string expected;
  for (const CToolItem &t : items)
    if (IsRealItem(t.item))
      expected += t.name + (t.item.isDir ? "/" : "") + "\n";
  // Exact text comparison, so names, their order and trailing slashes must all match the real
  // items in the order given.
  if (listing != expected) {
    result.details = "listing:\n" + listing + "expected:\n" + expected;
    return result;
  }
  std::string verbose;
  if (Run("bsdtar -tvf " + Quote(file), verbose) != 0) {
    result.details = "bsdtar -tv failed:\n" + verbose;
    return result;
  }
  std::string log;
  if (Run("bsdtar -xf " + Quote(file) + " -C " + Quote(out), log) != 0) {
    result.details = "bsdtar -x failed:\n" + log;
    return result;
  }
  // Extraction problems come first, and size mismatches are appended after them.
  result.details = CompareExtracted(out, items);
  // Sizes as bsdtar -tv prints them (fifth column).
  std::istringstream lines(verbose);
  std::string line;
  size_t index = 0;
  // Pairs each real item with the next verbose line. The plain listing already matched, so both
  // follow the same order.
  for (const CToolItem &t : items) {
    if (!IsRealItem(t.item))
      continue;
    if (!std::getline(lines, line))
      break;
    std::istringstream fields(line);
    std::string mode, links, user, group;
    UInt64 size = ~0ull;
    fields >> mode >> links >> user >> group >> size;
    // Directories must show a size of 0.
    const UInt64 want = t.item.isDir ? 0 : t.item.data.size();
    if (size != want)
      result.details += "size of item " + std::to_string(index) + " in: " + line + "\n";
    index++;
  }
  result.verdict = result.details.empty() ? EToolVerdict::kMatches : EToolVerdict::kMismatch;
  return result;
}

CToolResult CheckWithPy7zr(const std::vector<Byte> &archive, const std::vector<CToolItem> &items) {
  CToolResult result;
  if (!HavePy7zr()) {
    result.verdict = EToolVerdict::kToolMissing;
    return result;
  }
  CTempDir temp;
  // Copies the archive to the path named by QF_KEEP_ARCHIVE, where it survives the removal of the
  // temporary folder.
  if (const char *keep = getenv("QF_KEEP_ARCHIVE"))  // debugging aid
    WriteFile(keep, archive);
  const std::string file = temp.Path() + "/a.7z", out = temp.Path() + "/out",
                    script = temp.Path() + "/check.py";
  // One line per item: name, directory flag, size, the three times and the
  // attributes ("-" when absent); then the extraction.
  const std::string code =
      "import sys, py7zr\n"
      "sys.stdout.reconfigure(encoding='utf-8')\n"
      "def v(p, k):\n"
      "    x = p.get(k)\n"
      "    return '-' if x is None else str(int(x))\n"
      "with py7zr.SevenZipFile(sys.argv[1]) as z:\n"
      "    for f in z.files:\n"
      "        p = f.file_properties()\n"
      "        size = 0 if f.emptystream else f.uncompressed\n"
      "        print('\\t'.join([f.filename, str(int(f.is_directory)), str(size), v(p, 'creationtime'),\n"
      "                         v(p, 'lastaccesstime'), v(p, 'lastwritetime'), v(p, 'attributes')]))\n"
      // Given a file object py7zr extracts the folders one after the other;
      // its parallel extraction sets times of empty files before making them.
      "with open(sys.argv[1], 'rb') as f, py7zr.SevenZipFile(f) as z:\n"
      "    z.extractall(path=sys.argv[2])\n";
  if (!WriteFile(file, archive) || !WriteFile(script, std::vector<Byte>(code.begin(), code.end())) ||
      mkdir(out.c_str(), 0700) != 0) {
    result.details = "cannot prepare " + temp.Path();
    return result;
  }
  std::string listing;
  // The script takes the archive path as its first argument and the extraction folder as its
  // second. Because stderr is merged into `listing`, any py7zr warning makes it differ from
  // `expected`.
  if (Run("/usr/bin/python3 " + Quote(script) + " " + Quote(file) + " " + Quote(out), listing) != 0) {
    result.details = "py7zr failed:\n" + listing;
    return result;
  }
  // Prints "-" for an undefined time, the same token the script's v() prints for a missing
  // property.
  auto time = [](bool defined, UInt64 value) { return defined ? std::to_string(value) : std::string("-"); };
  std::string expected;
  for (const CToolItem &t : items) {
    if (!IsRealItem(t.item))
      continue;
    const N7zOut::CWriteItem &i = t.item;
    // Builds the line the script prints, joined by tabs. Attributes are in decimal, so a file's
    // 0x20 reads "32" and a directory's 0x10 reads "16".
    expected += t.name + "\t" + (i.isDir ? "1" : "0") + "\t" + std::to_string(i.isDir ? 0 : i.data.size()) +
                "\t" + time(i.cTimeDefined, i.cTime) + "\t" + time(i.aTimeDefined, i.aTime) + "\t" +
                time(i.mTimeDefined, i.mTime) + "\t" + (i.attribDefined ? std::to_string(i.attrib) : "-") +
                "\n";
  }
  if (listing != expected) {
    result.details = "listing:\n" + listing + "expected:\n" + expected;
    return result;
  }
  // Runs only once the listing matched exactly, and then compares what py7zr extracted.
  result.details = CompareExtracted(out, items);
  result.verdict = result.details.empty() ? EToolVerdict::kMatches : EToolVerdict::kMismatch;
  return result;
}
