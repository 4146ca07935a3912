/*
 * Resets and queries the archive database and derives the maps between items and folders. Clear
 * returns every array, buffer and flag to its empty state. GetName slices the shared UTF-16 name
 * buffer by NameOffsets. LinkItemsToFolders walks the items in order and assigns each item with
 * data to the current folder until that folder's ItemsPerFolder count is used up.
 */
#include "archive/7z/database.h"

#include "archive/7z/exceptions.h"
#include "archive/7z/format.h"

namespace NArchive {
namespace N7z {

void C7zDatabase::Clear() {
  NumPackStreams = 0;
  NumFolders = 0;
  PackPositions.Clear();
  FolderCrcs.Clear();
  ItemsPerFolder.Clear();
  CoderOutputSizes.Clear();
  FolderFirstCoder.Clear();
  FolderFirstPackStream.Clear();
  FolderMainCoder.Clear();
  FolderRecordOffsets.Clear();
  CoderRecords.Free();
  Items.Clear();
  CTime.Clear();
  ATime.Clear();
  MTime.Clear();
  StartPos.Clear();
  Attrib.Clear();
  IsAnti.Clear();
  Names.Free();
  NameOffsets.Clear();
  DataStartPosition = 0;
  FolderStartItem.Clear();
  ItemFolder.Clear();
  IsArchive = false;
  HeaderError = false;
  UnexpectedEnd = false;
  UnsupportedFeatureWarning = false;
  UnsupportedFeatureError = false;
}

bool C7zDatabase::GetName(UInt32 i, const Byte *&data, UInt64 &numUnits) const {
  // NameOffsets must hold an entry past i. Offsets count 16-bit units, which is why they are
  // doubled to give a byte position.
  if (Names.Data() == nullptr || NameOffsets.Size() <= i + 1)
    return false;
  const UInt64 from = NameOffsets[i];
  data = Names.Data() + from * 2;
  numUnits = NameOffsets[i + 1] - from;
  return true;
}

void C7zDatabase::LinkItemsToFolders() {
  const UInt32 numFolders = NumFolders;
  const UInt32 numItems = Items.Size();
  FolderStartItem.Clear();
  FolderStartItem.Resize(numFolders);
  ItemFolder.Clear();
  ItemFolder.Resize(numItems);

  UInt32 folder = 0;
  UInt32 indexInFolder = 0;
  for (UInt32 i = 0; i < numItems; i++) {
    const bool hasStream = Items[i].HasStream;
    // Items without data that fall between folders get kNoFolder. Example with ItemsPerFolder {0,
    // 2}: the first item with data sets FolderStartItem[0] and FolderStartItem[1] to its own index
    // and lands in folder 1.
    if (indexInFolder == 0) {
      if (!hasStream) {
        ItemFolder[i] = kNoFolder;
        continue;
      }
      // Folders without items are skipped; they start at this item.
      for (;;) {
        if (folder >= numFolders)
          ThrowIncorrect();
        FolderStartItem[folder] = i;
        if (ItemsPerFolder[folder] != 0)
          break;
        folder++;
      }
    }
    ItemFolder[i] = folder;
    if (!hasStream)
      continue;
    if (++indexInFolder >= ItemsPerFolder[folder]) {
      folder++;
      indexInFolder = 0;
    }
  }
  // A folder left part-filled has already had its start set, so it is stepped over before the
  // remaining folders get numItems as their start.
  if (indexInFolder != 0) {
    HeaderError = true;
    folder++;
  }
  for (; folder < numFolders; folder++) {
    FolderStartItem[folder] = numItems;
    if (ItemsPerFolder[folder] != 0)
      HeaderError = true;
  }
}

}  // namespace N7z
}  // namespace NArchive
