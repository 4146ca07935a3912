// C7zDatabase: the in-memory form of an opened 7z archive. The header
// reader fills it, the folder decoder reads a folder's coder graph from it
// and the handler answers item queries from it. All arrays are owned here;
// nothing points into the reader's buffers.
#pragma once

#include "archive/7z/byte_buffer.h"
#include "common/vectors.h"
#include "platform/types.h"

namespace NArchive {
namespace N7z {

// A value per entry with a defined flag; an undefined entry holds 0.
template <typename T>
struct CDefinedVector {
  CGrowVector<bool> Defs;
  CGrowVector<T> Vals;

  bool IsDefined(UInt32 i) const { return i < Defs.Size() && Defs[i]; }
  bool Get(UInt32 i, T &value) const {
    if (!IsDefined(i))
      return false;
    value = Vals[i];
    return true;
  }
  void Clear() {
    Defs.Clear();
    Vals.Clear();
  }
  // k entries, every one undefined.
  void SetUndefined(UInt32 k) {
    Clear();
    Defs.Resize(k);
    Vals.Resize(k);
  }
};
using CDefinedU32Vector = CDefinedVector<UInt32>;
using CDefinedU64Vector = CDefinedVector<UInt64>;

struct C7zFileItem {
  UInt64 Size = 0;
  UInt32 Crc = 0;
  bool HasStream = false;
  bool IsDir = false;
  bool CrcDefined = false;
};

// One connection inside a folder: the output of SourceCoder feeds input
// stream InStreamNo. Same layout as the coder mixer's bond.
struct C7zBond {
  UInt32 InStreamNo = 0;
  UInt32 SourceCoder = 0;
};

struct C7zCoderRecord {
  UInt64 MethodId = 0;
  CGrowVector<Byte> Props;
  UInt32 NumInStreams = 0;
};

// The parsed form of one stored FOLDER record, built on demand.
struct C7zFolder {
  CPtrVector<C7zCoderRecord> Coders;
  CGrowVector<C7zBond> Bonds;
  CGrowVector<UInt32> PackStreams;
  UInt32 MainCoder = 0;
};

class C7zDatabase {
 public:
  UInt32 NumPackStreams = 0;
  UInt32 NumFolders = 0;
  CGrowVector<UInt64> PackPositions;
  CDefinedU32Vector FolderCrcs;
  CGrowVector<UInt32> ItemsPerFolder;
  CGrowVector<UInt64> CoderOutputSizes;
  CGrowVector<UInt32> FolderFirstCoder;       // F + 1
  CGrowVector<UInt32> FolderFirstPackStream;  // F + 1
  CGrowVector<Byte> FolderMainCoder;          // F
  CGrowVector<UInt64> FolderRecordOffsets;    // F + 1
  CByteBuffer CoderRecords;

  CGrowVector<C7zFileItem> Items;
  CDefinedU64Vector CTime;
  CDefinedU64Vector ATime;
  CDefinedU64Vector MTime;
  CDefinedU64Vector StartPos;
  CDefinedU32Vector Attrib;
  CGrowVector<bool> IsAnti;
  CByteBuffer Names;
  CGrowVector<UInt64> NameOffsets;  // N + 1 when names are present

  UInt64 DataStartPosition = 0;
  CGrowVector<UInt32> FolderStartItem;  // derived, F
  CGrowVector<UInt32> ItemFolder;  // derived, N

  bool IsArchive = false;
  bool HeaderError = false;
  bool UnexpectedEnd = false;
  bool UnsupportedFeatureWarning = false;
  bool UnsupportedFeatureError = false;

  void Clear();

  UInt32 NumItems() const { return Items.Size(); }
  UInt64 GetFolderUnpackSize(UInt32 folder) const {
    return CoderOutputSizes[FolderFirstCoder[folder] + FolderMainCoder[folder]];
  }
  UInt64 GetFolderPackSize(UInt32 folder) const {
    return PackPositions[FolderFirstPackStream[folder + 1]] - PackPositions[FolderFirstPackStream[folder]];
  }
  bool IsItemAnti(UInt32 i) const { return i < IsAnti.Size() && IsAnti[i]; }

  // The item's name as stored (UTF-16LE units, terminator included); false
  // when the archive has no names.
  bool GetName(UInt32 i, const Byte *&data, UInt64 &numUnits) const;

  // Decodes the stored FOLDER record of `folder`. Failed checks and a
  // method id past the record raise CUnsupportedFeatureException, other
  // reads past it CInArchiveException.
  void ParseFolder(UInt32 folder, C7zFolder &out) const;

  // Computes FolderStartItem and ItemFolder. Raises
  // CInArchiveException when more items have data than the folders hold;
  // sets HeaderError when folders declare items that never come.
  void LinkItemsToFolders();
};

}  // namespace N7z
}  // namespace NArchive
