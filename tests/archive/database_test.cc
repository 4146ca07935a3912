// The database's derived indexes (items linked to folders) and the parse
// of stored folder records.
#include <gtest/gtest.h>

#include <vector>

#include "archive/7z/database.h"
#include "archive/7z/exceptions.h"
#include "archive/7z/format.h"
#include "archive/support/archive_bytes.h"

namespace {

using namespace NArchive::N7z;

struct CLinkCase {
  const char *Name;
  std::vector<bool> HasStream;
  std::vector<UInt32> ItemsPerFolder;
  std::vector<UInt32> ItemFolder;
  std::vector<UInt32> FolderStart;
  bool HeaderError;
  bool Throws;
};

const CLinkCase kLinkCases[] = {
    {"EmptyItemBetweenItemsOfOneFolder", {true, false, true}, {2}, {0, 0, 0}, {0}, false, false},
    {"EmptyItemBeforeFolder", {false, true}, {1}, {kNoFolder, 0}, {1}, false, false},
    {"FolderWithoutItemsIsSkipped", {true}, {0, 1}, {1}, {0, 0}, false, false},
    {"NoItemsButFolderDeclaresOne", {}, {1}, {}, {0}, true, false},
    {"LastFolderGetsFewerItems", {true}, {2}, {0}, {0}, true, false},
    {"TrailingFolderDeclaresItems", {true}, {1, 1}, {0}, {0, 1}, true, false},
    {"MoreItemsThanFoldersHold", {true, true}, {1}, {}, {}, false, true},
};

TEST(Database, LinkItemsToFolders) {
  for (const CLinkCase &c : kLinkCases) {
    SCOPED_TRACE(c.Name);
    C7zDatabase db;
    db.NumFolders = (UInt32)c.ItemsPerFolder.size();
    for (UInt32 n : c.ItemsPerFolder)
      db.ItemsPerFolder.Add(n);
    for (bool hasStream : c.HasStream) {
      C7zFileItem item;
      item.HasStream = hasStream;
      db.Items.Add(item);
    }
    if (c.Throws) {
      EXPECT_THROW(db.LinkItemsToFolders(), CInArchiveException);
      continue;
    }
    db.LinkItemsToFolders();
    EXPECT_EQ(db.HeaderError, c.HeaderError);
    ASSERT_EQ(db.ItemFolder.Size(), c.ItemFolder.size());
    for (UInt32 i = 0; i < db.ItemFolder.Size(); i++)
      EXPECT_EQ(db.ItemFolder[i], c.ItemFolder[i]) << "item " << i;
    ASSERT_EQ(db.FolderStartItem.Size(), c.FolderStart.size());
    for (UInt32 f = 0; f < db.FolderStartItem.Size(); f++)
      EXPECT_EQ(db.FolderStartItem[f], c.FolderStart[f]) << "folder " << f;
  }
}

// One folder whose stored record is `record`, with `numCoders` coders.
C7zDatabase OneFolder(const CBytes &record, UInt32 numCoders, Byte mainCoder) {
  C7zDatabase db;
  db.NumFolders = 1;
  db.CoderRecords.CopyFrom(record.data(), record.size());
  db.FolderRecordOffsets.Add(0);
  db.FolderRecordOffsets.Add(record.size());
  db.FolderFirstCoder.Add(0);
  db.FolderFirstCoder.Add(numCoders);
  db.FolderMainCoder.Add(mainCoder);
  return db;
}

TEST(Database, ParseFolderOfBcj2Shape) {
  // BCJ2 (4 inputs) fed by three LZMA coders; packed streams: BCJ2 input 3
  // and the LZMA inputs 4, 5, 6... as a 7z writer lays it out.
  CRecordWriter w;
  w.Num(4);
  w.B(0x14).Raw({0x03, 0x03, 0x01, 0x1B}).Num(4).Num(1);  // BCJ2, 4 in, 1 out
  for (int i = 0; i < 3; i++)
    w.B(0x23).Raw({0x03, 0x01, 0x01}).Num(5).Raw({0x5D, 0, 0, 1, 0});  // LZMA with props
  w.Num(0).Num(1).Num(1).Num(2).Num(2).Num(3);  // bonds: in0<-c1, in1<-c2, in2<-c3
  w.Num(3).Num(4).Num(5).Num(6);               // packed streams
  C7zDatabase db = OneFolder(w.Bytes, 4, 0);
  C7zFolder folder;
  db.ParseFolder(0, folder);
  ASSERT_EQ(folder.Coders.Size(), 4u);
  EXPECT_EQ(folder.Coders[0].MethodId, 0x0303011Bu);
  EXPECT_EQ(folder.Coders[0].NumInStreams, 4u);
  EXPECT_EQ(folder.Coders[2].MethodId, 0x030101u);
  EXPECT_EQ(folder.Coders[2].Props.Size(), 5u);
  ASSERT_EQ(folder.Bonds.Size(), 3u);
  EXPECT_EQ(folder.Bonds[1].InStreamNo, 1u);
  EXPECT_EQ(folder.Bonds[1].SourceCoder, 2u);
  ASSERT_EQ(folder.PackStreams.Size(), 4u);
  EXPECT_EQ(folder.PackStreams[3], 6u);
  EXPECT_EQ(folder.MainCoder, 0u);
}

TEST(Database, ParseFolderWithOnePackedStreamFindsTheUnboundInput) {
  // Two coders: coder 0 (filter) fed by coder 1 through input 0; the packed
  // stream feeds input 1, stored nowhere.
  const CBytes record = {0x02, 0x04, 0x03, 0x03, 0x01, 0x03, 0x01, 0x00, 0x00, 0x01};
  C7zDatabase db = OneFolder(record, 2, 0);
  C7zFolder folder;
  db.ParseFolder(0, folder);
  ASSERT_EQ(folder.PackStreams.Size(), 1u);
  EXPECT_EQ(folder.PackStreams[0], 1u);
}

TEST(Database, ParseFolderRejectsWhatTheReaderWouldNot) {
  C7zFolder folder;
  // Method id past the record: unsupported.
  EXPECT_THROW(OneFolder({0x01, 0x04, 0x03}, 1, 0).ParseFolder(0, folder), CUnsupportedFeatureException);
  // Reserved flag bits: unsupported.
  EXPECT_THROW(OneFolder({0x01, 0x81}, 1, 0).ParseFolder(0, folder), CUnsupportedFeatureException);
  // Bytes left after the record: an exception.
  EXPECT_THROW(OneFolder({0x01, 0x01, 0x00, 0x00}, 1, 0).ParseFolder(0, folder), CInArchiveException);
  // Properties past the record: malformed.
  EXPECT_THROW(OneFolder({0x01, 0x21, 0x00, 0x05, 0x01}, 1, 0).ParseFolder(0, folder), CInArchiveException);
}

TEST(Database, FolderOutputSizeIsTheMainCoders) {
  C7zDatabase db = OneFolder({0x01, 0x01, 0x00}, 2, 1);
  db.CoderOutputSizes.Add(100);
  db.CoderOutputSizes.Add(200);
  EXPECT_EQ(db.GetFolderUnpackSize(0), 200u);
}

TEST(Database, ClearResetsEverything) {
  C7zDatabase db = OneFolder({0x01, 0x01, 0x00}, 1, 0);
  db.IsArchive = db.HeaderError = db.UnexpectedEnd = true;
  db.UnsupportedFeatureWarning = db.UnsupportedFeatureError = true;
  db.Items.Add(C7zFileItem());
  db.Clear();
  EXPECT_EQ(db.NumFolders, 0u);
  EXPECT_EQ(db.NumItems(), 0u);
  EXPECT_EQ(db.CoderRecords.Size(), 0u);
  EXPECT_FALSE(db.IsArchive || db.HeaderError || db.UnexpectedEnd || db.UnsupportedFeatureWarning ||
               db.UnsupportedFeatureError);
}

}  // namespace
