// Small archives of our own writer, one per coder graph the stub meets in
// practice, with the items they were made from. The damage tests change
// them byte by byte, so they are kept to a few hundred bytes: every byte
// costs three open-and-extract runs. The long form makes the same graphs
// from a payload about twenty times bigger.
#pragma once

#include <string>
#include <vector>

#include "tools/archive_writer/archive_writer.h"

namespace NRobust {

struct CSampleArchive {
  std::string Name;
  std::vector<N7zOut::CWriteItem> Items;
  std::vector<Byte> Bytes;
};

// The five graphs: LZMA2 solid in several blocks, LZMA + BCJ2, Copy
// non-solid, LZMA2 with a packed header, LZMA2 + x86. `large` selects the
// payload of the long form.
std::vector<CSampleArchive> MakeSampleArchives(bool large);

}  // namespace NRobust
