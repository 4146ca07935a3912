// Checks archives of our writer with independent 7z readers (bsdtar and
// py7zr): each lists and extracts the archive, and the result is compared
// with the items the writer was given. Native build only; a missing tool
// makes the check report "skipped" instead of failing.
#pragma once

#include <string>
#include <vector>

#include "tools/archive_writer/archive_writer.h"

// One item as the test describes it: the UTF-8 name the tools print, and
// the writer's item.
struct CToolItem {
  std::string name;
  N7zOut::CWriteItem item;
};

CToolItem MakeFileItem(const std::string &name, std::vector<Byte> data, UInt64 mTime);
CToolItem MakeDirItem(const std::string &name, UInt64 mTime);

enum class EToolVerdict { kMatches, kMismatch, kToolMissing };

struct CToolResult {
  EToolVerdict verdict = EToolVerdict::kMismatch;
  std::string details;  // what differed, or the tool's output
};

// A fresh folder under /tmp, removed with everything in it on destruction.
class CTempDir {
 public:
  CTempDir();
  ~CTempDir();
  const std::string &Path() const { return _path; }

 private:
  std::string _path;
};

bool HaveBsdtar();
bool HavePy7zr();

// Writes `archive` to a file and asks the tool to list and extract it.
// Every item must be listed with its name and size (py7zr also: directory
// flag, the three times and attributes, exactly), and every file and
// directory extracted with its content and write time (whole seconds).
CToolResult CheckWithBsdtar(const std::vector<Byte> &archive, const std::vector<CToolItem> &items);
CToolResult CheckWithPy7zr(const std::vector<Byte> &archive, const std::vector<CToolItem> &items);
