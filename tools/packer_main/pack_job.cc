/*
 * Carries out one packing run in a fixed order: collect and check the payload, hash every file
 * into digest entries, assemble the configuration text and warn about a missing default program.
 * It then loads the stub and fills its digest table, compresses, and appends the configuration
 * block and the archive to the stub image. The image is written to a ".partial" file beside the
 * output, checked against the same digests, and only then renamed onto the output path. Each
 * failure returns false with its reason in error, and the step callback announces reading,
 * compressing, writing and verifying as each begins.
 */
#include "tools/packer_main/pack_job.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/sha512.h"
#include "tools/archive_writer/archive_writer.h"
#include "tools/packer/config_text.h"
#include "tools/packer/digest_table_writer.h"
#include "tools/packer/item_names.h"
#include "tools/packer/payload.h"
#include "tools/packer/started_program.h"
#include "tools/packer_main/verify_installer.h"

namespace fs = std::filesystem;

namespace {

bool ReadFileBytes(const std::string &path, std::vector<Byte> &data) {
  std::ifstream in(fs::u8path(path), std::ios::binary);
  if (!in)
    return false;
  // Reading to the end of the file normally sets eof and fail, so only bad counts as a read error.
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

N7zOut::EMethod WriterMethod(EPackMethod method) {
  switch (method) {
    case EPackMethod::kLzma: return N7zOut::EMethod::kLzma;
    case EPackMethod::kCopy: return N7zOut::EMethod::kCopy;
    case EPackMethod::kBcj2: return N7zOut::EMethod::kBcj2;
    // kLzma2, and any value not listed here, map to LZMA2.
    default: return N7zOut::EMethod::kLzma2;
  }
}

bool BuildConfig(const CPackOptions &options, std::string &text, std::string *error) {
  if (!options.ConfigFile.empty()) {
    std::vector<Byte> bytes;
    if (!ReadFileBytes(options.ConfigFile, bytes)) {
      *error = "cannot read the configuration file " + options.ConfigFile;
      return false;
    }
    text.assign(bytes.begin(), bytes.end());
    // A UTF-8 byte order mark is not part of the grammar.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
      text.erase(0, 3);
    // Checked alone, so that the line in an error is a line of the file.
    if (!CheckConfigText(text, error)) {
      *error = options.ConfigFile + ": " + *error;
      return false;
    }
  }
  // Values from options have no lines the user could look up: an error
  // names the key instead.
  for (const auto &pair : options.ConfigPairs) {
    // Each pair is checked on its own only so the error can name the key. The pairs are then
    // appended after the file's text, so their lines follow the file's lines.
    std::string reason;
    if (!CheckConfigText(BuildConfigText({pair}), &reason)) {
      *error = "configuration: the value given for " + pair.first +
               " cannot be stored (it must be UTF-8 text without zero bytes or the end marker)";
      return false;
    }
  }
  if (!options.ConfigPairs.empty())
    text += BuildConfigText(options.ConfigPairs);
  // The combined text is checked once more, because pieces that are valid alone need not be valid
  // together. An empty text means no configuration block at all.
  if (!text.empty() && !CheckConfigText(text, error)) {
    *error = "configuration: " + *error;
    return false;
  }
  return true;
}

}  // namespace

bool RunPackJob(const CPackOptions &options, CPackReport &report, const PackStepFunction &step, std::string *error,
                const PackProgressFunction &progress) {
  step("reading the payload");
  std::vector<CPayloadItem> payload;
  if (!CollectPayload(options.Inputs, payload, error))
    return false;
  std::vector<CDigestEntry> digests;
  for (const CPayloadItem &item : payload) {
    std::string reason;
    // Folders are checked too, before the folder branch skips hashing; they get no digest entry.
    if (!CheckItemName(item.Name, &reason)) {
      *error = "unsafe item name " + item.SourcePath + ": " + reason;
      return false;
    }
    if (item.IsDir) {
      report.Folders++;
      continue;
    }
    report.Files++;
    report.PayloadBytes += item.Data.size();
    CDigestEntry entry;
    // The digest is stored under the name the stub's archive handler reports, with "\" separators,
    // so that the stub can match it.
    entry.Name = ReportedItemName(item.Name);
    CSha512 hash;
    UInt32 length = 0;
    if (!hash.Init() || !hash.Update(item.Data.data(), item.Data.size()) || !hash.Final(entry.Digest, &length)) {
      *error = "cannot compute SHA-512";
      return false;
    }
    digests.push_back(entry);
  }
  // A payload made only of folders is refused.
  if (report.Files == 0) {
    *error = "the payload holds no file";
    return false;
  }
  if (!CheckDigestEntries(digests, error))
    return false;

  std::string configText;
  if (!BuildConfig(options, configText, error))
    return false;
  std::vector<std::u16string> topLevelFiles;
  // In folder mode, names carry "/" between parts, so a name without one lies at the payload's top
  // level. In file-list mode, every name qualifies.
  for (const CPayloadItem &item : payload)
    if (!item.IsDir && item.Name.find(u'/') == std::u16string::npos)
      topLevelFiles.push_back(item.Name);
  const std::string missing = MissingProgramWarning(configText, topLevelFiles);
  if (!missing.empty())
    report.Warnings.push_back(missing);

  std::vector<Byte> image;
  if (!ReadFileBytes(options.StubPath, image) || image.empty()) {
    *error = "cannot read the stub " + options.StubPath + " (give it with --stub)";
    return false;
  }
  size_t tableOffset = 0;
  // The table is filled before compression, so a stub without a usable table fails the run before
  // the slow step.
  if (!FindDigestTable(image, &tableOffset, error) || !WriteDigestTable(image, tableOffset, digests, error))
    return false;
  report.StubBytes = image.size();

  step("compressing");
  // Executables go first with the x86 converter, everything else follows
  // plain: a folder never mixes the two.
  std::vector<N7zOut::CWriteOptions> sets(2);
  for (UInt32 i = 0; i < 2; i++) {
    sets[i].method = WriterMethod(options.Method);
    sets[i].level = options.Level;
    // The block size applies only to LZMA2 and is 0 for every other method.
    sets[i].lzma2BlockSize = options.Method == EPackMethod::kLzma2 ? options.BlockSize : 0;
    sets[i].threads = options.Threads;
    sets[i].solid = options.Solid;
    sets[i].packHeader = true;
  }
  // Set 0 gets the x86 filter unless it is disabled or the method is copy or bcj2; otherwise the
  // two sets are identical.
  if (options.X86ForExecutables && options.Method != EPackMethod::kCopy && options.Method != EPackMethod::kBcj2)
    sets[0].filter = N7zOut::EFilter::kX86;
  std::vector<N7zOut::CWriteItem> items;
  // Pass 0 takes the executables and pass 1 takes everything else, folders included. Each pass
  // keeps the sorted order, and methodSet picks the matching write options.
  for (int pass = 0; pass < 2; pass++) {
    for (const CPayloadItem &p : payload) {
      const bool executable = !p.IsDir && LooksLikeExecutable(p.Data);
      if ((pass == 0) != executable)
        continue;
      N7zOut::CWriteItem item;
      item.name.assign(p.Name.begin(), p.Name.end());
      item.data = p.Data;
      item.isDir = p.IsDir;
      item.attribDefined = true;
      item.attrib = p.Attributes;
      // An unknown time (0) is left out of the archive rather than stored as 0.
      item.mTimeDefined = p.MTime != 0;
      item.mTime = p.MTime;
      item.methodSet = pass == 0 ? 0 : 1;
      items.push_back(std::move(item));
    }
  }
  std::vector<Byte> archive;
  const HRESULT written = N7zOut::WriteArchive(items, sets, archive, progress);
  if (written != S_OK) {
    char code[16];
    // The code is shown as eight hex digits, e.g. "compression failed (0x80004005)".
    std::snprintf(code, sizeof(code), "0x%08X", (unsigned)written);
    *error = std::string("compression failed (") + code + ")";
    return false;
  }
  report.ArchiveBytes = archive.size();

  const std::string block = configText.empty() ? std::string() : BuildConfigBlock(configText);
  report.ConfigBytes = block.size();
  // The image is laid out as the stub, then the configuration block when there is one, then the
  // archive.
  image.insert(image.end(), block.begin(), block.end());
  image.insert(image.end(), archive.begin(), archive.end());

  // Written under a temporary name and renamed only after the check, so a
  // failed run leaves no installer behind (nor destroys an older one).
  step("writing");
  const fs::path output = fs::u8path(options.Output);
  fs::path temporary = output;
  temporary += ".partial";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(reinterpret_cast<const char *>(image.data()), (std::streamsize)image.size()) ||
        !out.flush()) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      *error = "cannot write " + options.Output;
      return false;
    }
  }
  step("verifying");
  // The check gets the path of the written file and the same digest entries that went into the
  // table.
  if (!VerifyInstaller(temporary.u8string(), digests, error)) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    *error = "the written installer failed its check: " + *error;
    return false;
  }
  std::error_code renameError;
  // When the rename fails, the partial file is removed, so the output path is left as it was.
  fs::rename(temporary, output, renameError);
  if (renameError) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    *error = "cannot write " + options.Output + ": " + renameError.message();
    return false;
  }
  return true;
}
