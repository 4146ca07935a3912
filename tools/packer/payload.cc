/*
 * Turns the packer's inputs into in-memory payload items, each file read whole together with its
 * modification time as FILETIME ticks. CollectPayload either walks one folder recursively, naming
 * items by their path relative to it with "/" separators, or takes each listed file under its bare
 * file name. A single failing input aborts the whole collection. The result is sorted by name,
 * comparing UTF-16 code units.
 */
#include "tools/packer/payload.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "tools/common/utf8_text.h"

namespace fs = std::filesystem;

namespace {

UInt64 FileTimeOf(const fs::path &path) {
  std::error_code error;
  const auto when = fs::last_write_time(path, error);
  if (error)
    return 0;
  // The file clock's epoch is unspecified, so the time is moved onto the system clock by the
  // difference between both clocks' current readings, then truncated to whole seconds.
  const auto since = std::chrono::duration_cast<std::chrono::seconds>(
      when - fs::file_time_type::clock::now() + std::chrono::system_clock::now().time_since_epoch());
  const Int64 seconds = since.count();
  // Seconds since the Unix epoch become 100 ns ticks, plus the constant that moves them onto the
  // FILETIME scale. A time at or before that epoch, or an unreadable one, gives 0, which means
  // unknown.
  return seconds > 0 ? 116444736000000000ull + (UInt64)seconds * 10000000ull : 0;
}

bool ReadWholeFile(const fs::path &path, std::vector<Byte> &data, std::string *error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path.u8string();
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  data.resize((size_t)size);
  if (size > 0 && !in.read(reinterpret_cast<char *>(data.data()), size)) {
    *error = "cannot read " + path.u8string();
    return false;
  }
  return true;
}

bool AddFile(const fs::path &path, const std::u16string &name, std::vector<CPayloadItem> &items, std::string *error) {
  CPayloadItem item;
  item.Name = name;
  item.SourcePath = path.u8string();
  item.Attributes = 0x20;  // archive
  item.MTime = FileTimeOf(path);
  if (!ReadWholeFile(path, item.Data, error))
    return false;
  items.push_back(std::move(item));
  return true;
}

}  // namespace

bool CollectPayload(const std::vector<std::string> &inputs, std::vector<CPayloadItem> &items, std::string *error) {
  items.clear();
  std::error_code ec;
  // Only a lone folder argument is walked; a folder given among several inputs fails below as "not
  // a file".
  if (inputs.size() == 1 && fs::is_directory(fs::u8path(inputs[0]), ec)) {
    const fs::path root = fs::u8path(inputs[0]);
    // Any error from the iterator or from the entry tests stops the walk through the shared error
    // code and is reported after the loop.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path relative = it->path().lexically_relative(root);
      std::u16string name = FromUtf8(relative.generic_u8string());
      if (it->is_directory(ec)) {
        CPayloadItem folder;
        folder.Name = name;
        folder.IsDir = true;
        folder.Attributes = 0x10;
        folder.MTime = FileTimeOf(it->path());
        items.push_back(std::move(folder));
      } else if (it->is_regular_file(ec)) {
        if (!AddFile(it->path(), name, items, error))
          return false;
      } else {
        *error = "not a regular file or folder: " + it->path().u8string();
        return false;
      }
    }
    if (ec) {
      *error = "cannot read folder " + inputs[0] + ": " + ec.message();
      return false;
    }
  } else {
    for (const std::string &input : inputs) {
      const fs::path path = fs::u8path(input);
      if (!fs::is_regular_file(path, ec)) {
        *error = "not a file: " + input + (inputs.size() > 1 ? " (give one folder or a list of files)" : "");
        return false;
      }
      if (!AddFile(path, FromUtf8(path.filename().u8string()), items, error))
        return false;
    }
  }
  std::sort(items.begin(), items.end(), [](const CPayloadItem &a, const CPayloadItem &b) { return a.Name < b.Name; });
  return true;
}

bool LooksLikeExecutable(const std::vector<Byte> &data) {
  return data.size() >= 64 && data[0] == 'M' && data[1] == 'Z';
}
