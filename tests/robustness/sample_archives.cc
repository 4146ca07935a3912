/*
 * Builds the five sample 7z archives of the damage tests from one deterministic payload through
 * the N7zOut writer. Payload makes the items from fixed seeds, so every run damages the same
 * bytes. Options holds the settings all graphs share, and MakeSampleArchives varies them per graph
 * and keeps each archive beside the items it came from.
 */
#include "robustness/sample_archives.h"

#include <stdexcept>

namespace NRobust {

namespace {

using namespace N7zOut;

// Text that compresses a little, so the coded streams are short but not
// trivial.
std::vector<Byte> Text(size_t size, UInt32 seed) {
  static const char *const kWords[] = {"install ", "the ", "folder ", "quell ", "field ", "files\n", "check "};
  std::vector<Byte> b;
  // Each step advances x by a linear congruential update and picks one of the seven words from
  // bits 16 and up, so the same seed always gives the same text.
  UInt32 x = seed * 2654435761u + 7;
  while (b.size() < size) {
    x = x * 1103515245u + 12345u;
    // The inner check can stop mid-word, so the result is exactly size bytes, e.g. 120 for
    // readme.txt in the short form.
    for (const char *w = kWords[(x >> 16) % 7]; *w && b.size() < size; w++)
      b.push_back((Byte)*w);
  }
  return b;
}

// Something like x86 code: relative calls and jumps between filler bytes,
// so the x86 converter and BCJ2 have targets to convert.
std::vector<Byte> Code(size_t size, UInt32 seed) {
  std::vector<Byte> b;
  UInt32 x = seed * 40503u + 3;
  while (b.size() < size) {
    x = x * 1103515245u + 12345u;
    // About one step in three emits a five-byte record: an 0xE8 or 0xE9 opcode and a little-endian
    // target below 512. Other steps emit one filler byte from 0x40 to 0x5F.
    if ((x >> 20) % 3 == 0) {
      b.push_back((x >> 8) & 1 ? 0xE8 : 0xE9);
      const UInt32 target = (x >> 4) % 512;
      for (int i = 0; i < 4; i++)
        b.push_back((Byte)(target >> (8 * i)));
    } else {
      b.push_back((Byte)(0x40 + (x >> 27)));
    }
  }
  // A record started near the end can overrun by up to four bytes, e.g. one starting at 158 of 160
  // ends at 163 and is cut back to 160.
  b.resize(size);
  return b;
}

CWriteItem File(const char *name, std::vector<Byte> data) {
  CWriteItem it;
  it.name = NameFromUtf8(name);
  it.data = std::move(data);
  it.attribDefined = true;
  it.attrib = 0x20;
  it.mTimeDefined = true;
  it.mTime = 133000000000000000ull;
  return it;
}

std::vector<CWriteItem> Payload(bool large) {
  const size_t scale = large ? 20 : 1;
  std::vector<CWriteItem> items;
  items.push_back(File("setup.exe", Code(160 * scale, 1)));
  items.push_back(File("readme.txt", Text(120 * scale, 2)));
  CWriteItem dir;
  dir.name = NameFromUtf8("data");
  dir.isDir = true;
  items.push_back(dir);
  items.push_back(File("data/empty.txt", {}));
  items.push_back(File("data/notes.txt", Text(60 * scale, 3)));
  items.push_back(File("data/one", {'!'}));
  return items;
}

CWriteOptions Options(EMethod method, EFilter filter = EFilter::kNone) {
  CWriteOptions o;
  o.method = method;
  o.filter = filter;
  o.level = 6;
  o.dictSize = 1 << 12;  // liblzma's smallest: cheap decoder set-up per run
  return o;
}

}  // namespace

// The archives come back in the order the test suite's name list expects, and a writer failure
// throws instead of returning a partial set.
std::vector<CSampleArchive> MakeSampleArchives(bool large) {
  const std::vector<CWriteItem> items = Payload(large);
  std::vector<CSampleArchive> samples;
  auto add = [&](const char *name, const CWriteOptions &options) {
    CSampleArchive s{name, items, {}};
    if (WriteArchive(items, options, s.Bytes) != S_OK)
      throw std::runtime_error(std::string("writer failed for ") + name);
    samples.push_back(std::move(s));
  };

  CWriteOptions lzma2 = Options(EMethod::kLzma2);
  lzma2.lzma2BlockSize = large ? 2048 : 128;  // several blocks: the multi-threaded decoder splits them
  add("Lzma2SolidBlocks", lzma2);

  CWriteOptions bcj2 = Options(EMethod::kBcj2);
  bcj2.bcj2MainMethod = EMethod::kLzma;
  add("LzmaBcj2", bcj2);

  CWriteOptions copy = Options(EMethod::kCopy);
  copy.solid = false;
  add("CopyNonSolid", copy);

  CWriteOptions packed = Options(EMethod::kLzma2);
  packed.packHeader = true;
  add("Lzma2PackedHeader", packed);

  add("Lzma2X86", Options(EMethod::kLzma2, EFilter::kX86));
  return samples;
}

}  // namespace NRobust
