/*
 * Covers the packer's digest table on a hand-made PE image. FindDigestTable locates the table
 * section and returns its offset, which WriteDigestTable then needs. The written bytes are copied
 * back into a CDigestTable, and each name and digest byte is recovered as the XOR of its A and B
 * arrays. CheckDigestEntries rejects entry lists before anything is written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tools/packer/digest_table_writer.h"

namespace {

// A minimal PE image: MZ header, PE signature, file header, no optional
// header, and the given sections (name, raw size), each filled with `fill`.
std::vector<Byte> MakeImage(const std::vector<std::pair<std::string, size_t>> &sections, bool withMagic = true) {
  // The header offset at 0x3C points to the PE signature at 0x80, and the section count sits at
  // 0x80 + 6. Section headers follow 24 bytes later, 40 bytes each, with raw size at +16 and raw
  // offset at +20. Section data is appended from 0x200 in order.
  std::vector<Byte> image(0x200, 0);
  image[0] = 'M';
  image[1] = 'Z';
  image[0x3C] = 0x80;
  std::memcpy(&image[0x80], "PE\0\0", 4);
  image[0x80 + 6] = (Byte)sections.size();
  size_t raw = 0x200;
  for (size_t i = 0; i < sections.size(); i++) {
    const size_t s = 0x80 + 24 + i * 40;
    std::memcpy(&image[s], sections[i].first.c_str(), std::min<size_t>(8, sections[i].first.size()));
    const UInt32 size = (UInt32)sections[i].second, start = (UInt32)raw;
    std::memcpy(&image[s + 16], &size, 4);
    std::memcpy(&image[s + 20], &start, 4);
    image.resize(raw + size, 0);
    // The magic fills only the first 16 bytes of the digest section, and only when `withMagic` is
    // set.
    if (withMagic && sections[i].first == QF_DIGEST_SECTION)
      std::memcpy(&image[raw], kDigestTableMagic, 16);
    raw += size;
  }
  return image;
}

CDigestEntry Entry(const std::u16string &name, Byte seed) {
  CDigestEntry e;
  e.Name = name;
  for (UInt32 i = 0; i < kDigestSize; i++)
    e.Digest[i] = (Byte)(seed + i);
  return e;
}

TEST(DigestTableWriter, WritesEntriesThatDecodeBack) {
  std::vector<Byte> image = MakeImage({{".text", 0x400}, {QF_DIGEST_SECTION, 0x2C00}});
  size_t offset = 0;
  std::string error;
  ASSERT_TRUE(FindDigestTable(image, &offset, &error)) << error;
  // .text occupies 0x200 to 0x600, so the digest section starts at 0x600.
  EXPECT_EQ(offset, 0x600u);
  const std::vector<CDigestEntry> entries = {Entry(u"SetupQuellfield.exe", 1), Entry(u"data\\a.bin", 9)};
  ASSERT_TRUE(WriteDigestTable(image, offset, entries, &error)) << error;
  CDigestTable table;
  std::memcpy(&table, &image[offset], sizeof(table));
  EXPECT_EQ(std::memcmp(table.Magic, kDigestTableMagic, 16), 0);
  // Unused slots keep length 0.
  EXPECT_EQ(table.NameLengths[0], 19u);
  EXPECT_EQ(table.NameLengths[1], 10u);
  EXPECT_EQ(table.NameLengths[2], 0u);
  std::string second;
  // Names lie back to back, so the second one starts at 19, the first's length, and ends at 29.
  for (UInt32 i = 19; i < 29; i++)
    second += (char)(table.NamesA[i] ^ table.NamesB[i]);
  EXPECT_EQ(second, "data\\a.bin");
  // The second entry was seeded with 9, and Entry makes Digest[0] equal to the seed.
  EXPECT_EQ(table.DigestsA[64] ^ table.DigestsB[64], 9);
  // The plain name never stands in the image.
  const std::string plain = "SetupQuellfield";
  // Searches the whole image for the plain ASCII name, which only the split A/B form may hold.
  EXPECT_EQ(std::search(image.begin(), image.end(), plain.begin(), plain.end()), image.end());
}

TEST(DigestTableWriter, RefusesWhatTheStubCannotVerify) {
  std::vector<CDigestEntry> tooMany;
  // 21 distinct names, "fa" to "fu", one over the limit.
  for (int i = 0; i < 21; i++)
    tooMany.push_back(Entry(u"f" + std::u16string(1, (char16_t)('a' + i)), 0));
  const std::vector<std::pair<std::vector<CDigestEntry>, const char *>> cases = {
      {tooMany, "more than 20"},
      {{Entry(u"caf\u00e9", 0)}, nullptr},  // Latin-1 is fine
      {{Entry(u"\u0436.txt", 0)}, "character"},
      {{Entry(u"a", 0), Entry(u"a", 1)}, "same name"},
      {{Entry(std::u16string(4097, u'x'), 0)}, "too long"},
  };
  for (const auto &c : cases) {
    std::string error;
    const bool ok = CheckDigestEntries(c.first, &error);
    // Each case passes exactly when no message part is expected. Otherwise the error must contain
    // that part.
    EXPECT_EQ(ok, c.second == nullptr) << error;
    if (c.second) {
      EXPECT_NE(error.find(c.second), std::string::npos) << error;
    }
  }
}

TEST(DigestTableWriter, FindsOnlyAProperTableSection) {
  std::string error;
  size_t offset;
  std::vector<Byte> notPe(100, 0);
  EXPECT_FALSE(FindDigestTable(notPe, &offset, &error));
  // A valid image with no digest section, one whose section is too small, and one whose section
  // lacks the magic each fail with their own message.
  EXPECT_FALSE(FindDigestTable(MakeImage({{".text", 0x200}}), &offset, &error));
  EXPECT_NE(error.find("no digest table"), std::string::npos);
  EXPECT_FALSE(FindDigestTable(MakeImage({{QF_DIGEST_SECTION, 0x200}}), &offset, &error));
  EXPECT_NE(error.find("too small"), std::string::npos);
  EXPECT_FALSE(FindDigestTable(MakeImage({{QF_DIGEST_SECTION, 0x2C00}}, false), &offset, &error));
  EXPECT_NE(error.find("unknown layout"), std::string::npos);
}

}  // namespace
