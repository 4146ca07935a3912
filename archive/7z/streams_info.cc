// STREAMS INFO: pack info (packed stream sizes), unpack info (folder
// records, coder output sizes, folder CRCs) and sub-streams info (how each
// folder's output splits into items), plus the small record helpers the
// whole header grammar shares.
//
// Every count read here is checked against the bytes left in its buffer
// before anything is allocated for it: each counted entry (a size NUMBER, a
// FOLDER record, a CRC) takes at least one byte, so a count larger than
// what is left can only come from a damaged or hostile header.
#include "archive/7z/exceptions.h"
#include "archive/7z/folder_record.h"
#include "archive/7z/header_reader.h"

namespace NArchive {
namespace N7z {

void C7zHeaderReader::WaitId(UInt64 id) {
  for (;;) {
    const UInt64 got = In().ReadNumber();
    if (got == id)
      return;
    if (got == k7zEnd)
      ThrowIncorrect();
    In().SkipRecord();
  }
}

void C7zHeaderReader::ReadExternal(CBufferSwitch &bufferSwitch, const CBufferList *externals) {
  if (In().ReadByte() == 0)
    return;
  if (!externals)
    ThrowIncorrect();
  const UInt32 index = In().ReadCount();
  if (index >= externals->Size())
    ThrowIncorrect();
  const CByteBuffer &buffer = (*externals)[index];
  bufferSwitch.Set(buffer.Data(), buffer.Size(), false);
}

void C7zHeaderReader::ReadDigests(UInt32 count, CDefinedU32Vector &out) {
  CGrowVector<bool> defined;
  const bool allDefined = In().ReadDefinedVectorHead(count, defined);
  In().RequireRoomForBytes(allDefined ? count : CountSet(defined), 4);
  out.SetUndefined(count);
  for (UInt32 i = 0; i < count; i++) {
    if (allDefined || defined[i]) {
      out.Defs[i] = true;
      out.Vals[i] = In().ReadUInt32();
    }
  }
}

void C7zHeaderReader::ReadStreamsInfo(const CBufferList *externals, C7zDatabase &folders,
                                      UInt64 &packPos, CGrowVector<UInt64> &sizes,
                                      CDefinedU32Vector &digests) {
  UInt64 id = In().ReadNumber();
  if (id == k7zPackInfo) {
    packPos = In().ReadNumber();
    ReadPackInfo(folders);
    id = In().ReadNumber();
  }
  if (id == k7zUnpackInfo) {
    ReadUnpackInfo(externals, folders);
    id = In().ReadNumber();
  }
  if (folders.NumFolders != 0 && folders.PackPositions.IsEmpty())
    folders.PackPositions.Add(0);
  if (id == k7zSubStreamsInfo) {
    ReadSubStreamsInfo(folders, sizes, digests);
    id = In().ReadNumber();
  } else {
    folders.ItemsPerFolder.Clear();
    for (UInt32 f = 0; f < folders.NumFolders; f++) {
      folders.ItemsPerFolder.Add(1);
      sizes.Add(folders.GetFolderUnpackSize(f));
    }
  }
  if (id != k7zEnd)
    ThrowIncorrect();
}

void C7zHeaderReader::ReadPackInfo(C7zDatabase &folders) {
  const UInt32 numPackStreams = In().ReadCount();
  WaitId(k7zSize);
  In().RequireRoomForBytes(numPackStreams, 1);
  folders.NumPackStreams = numPackStreams;
  folders.PackPositions.Clear();
  folders.PackPositions.Reserve(numPackStreams + 1);
  folders.PackPositions.Add(0);
  UInt64 sum = 0;
  for (UInt32 i = 0; i < numPackStreams; i++) {
    const UInt64 size = In().ReadNumber();
    if (size > ~sum)
      ThrowIncorrect();
    sum += size;
    folders.PackPositions.Add(sum);
  }
  for (;;) {
    const UInt64 id = In().ReadNumber();
    if (id == k7zEnd)
      break;
    if (id == k7zCrc) {
      CDefinedU32Vector dropped;
      ReadDigests(numPackStreams, dropped);
      continue;
    }
    In().SkipRecord();
  }
}

void C7zHeaderReader::ReadUnpackInfo(const CBufferList *externals, C7zDatabase &folders) {
  WaitId(k7zFolder);
  const UInt32 numFolders = In().ReadCount();
  CBufferSwitch externalSwitch(*this);
  ReadExternal(externalSwitch, externals);
  In().RequireRoomForBytes(numFolders, 1);

  folders.NumFolders = numFolders;
  folders.FolderFirstPackStream.Clear();
  folders.FolderFirstPackStream.Resize(numFolders + 1);
  folders.FolderFirstCoder.Clear();
  folders.FolderFirstCoder.Resize(numFolders + 1);
  folders.FolderRecordOffsets.Clear();
  folders.FolderRecordOffsets.Resize(numFolders + 1);
  folders.FolderMainCoder.Clear();
  folders.FolderMainCoder.Resize(numFolders);

  const Byte *origin = In().Current();
  const UInt64 originPos = In().Position();
  UInt32 numCoders = 0;
  UInt32 numPackStreams = 0;
  for (UInt32 f = 0; f < numFolders; f++) {
    folders.FolderRecordOffsets[f] = In().Position() - originPos;
    const C7zFolderShape shape = ReadFolderRecord(In());
    folders.FolderFirstCoder[f] = numCoders;
    folders.FolderFirstPackStream[f] = numPackStreams;
    if (folders.NumPackStreams - numPackStreams < shape.NumPackStreams)
      ThrowIncorrect();
    folders.FolderMainCoder[f] = (Byte)shape.MainCoder;
    // Each coder took at least one byte of the record; the sum stays far
    // below the count limit for any buffer that fits in memory.
    if (shape.NumCoders > kMaxCount - numCoders)
      ThrowUnsupported();
    numCoders += shape.NumCoders;
    numPackStreams += shape.NumPackStreams;
  }
  folders.FolderFirstCoder[numFolders] = numCoders;
  folders.FolderFirstPackStream[numFolders] = numPackStreams;
  const UInt64 recordBytes = In().Position() - originPos;
  folders.FolderRecordOffsets[numFolders] = recordBytes;
  folders.CoderRecords.CopyFrom(origin, (std::size_t)recordBytes);
  externalSwitch.Remove();

  WaitId(k7zCodersUnpackSize);
  In().RequireRoomForBytes(numCoders, 1);
  folders.CoderOutputSizes.Clear();
  folders.CoderOutputSizes.Reserve(numCoders);
  for (UInt32 i = 0; i < numCoders; i++)
    folders.CoderOutputSizes.Add(In().ReadNumber());

  for (;;) {
    const UInt64 id = In().ReadNumber();
    if (id == k7zEnd)
      break;
    if (id == k7zCrc) {
      ReadDigests(numFolders, folders.FolderCrcs);
      continue;
    }
    In().SkipRecord();
  }
}

void C7zHeaderReader::ReadSubStreamsInfo(C7zDatabase &folders, CGrowVector<UInt64> &sizes,
                                         CDefinedU32Vector &digests) {
  const UInt32 numFolders = folders.NumFolders;
  CGrowVector<UInt32> &itemsPerFolder = folders.ItemsPerFolder;
  itemsPerFolder.Clear();
  for (UInt32 f = 0; f < numFolders; f++)
    itemsPerFolder.Add(1);

  UInt64 id;
  for (;;) {
    id = In().ReadNumber();
    if (id == k7zNumUnpackStream) {
      for (UInt32 f = 0; f < numFolders; f++)
        itemsPerFolder[f] = In().ReadCount();
      continue;
    }
    if (id == k7zEnd || id == k7zSize || id == k7zCrc)
      break;
    In().SkipRecord();
  }

  if (id == k7zSize) {
    for (UInt32 f = 0; f < numFolders; f++) {
      const UInt32 n = itemsPerFolder[f];
      if (n == 0)
        continue;
      // n - 1 sizes follow, a NUMBER of at least one byte each; the list
      // is indexed with 32-bit counts like every other count.
      In().RequireRoomForBytes(n - 1, 1);
      if (n > kMaxCount - sizes.Size())
        ThrowUnsupported();
      UInt64 sum = 0;
      for (UInt32 j = 1; j < n; j++) {
        const UInt64 size = In().ReadNumber();
        if (size > ~sum)
          ThrowIncorrect();
        sum += size;
        sizes.Add(size);
      }
      const UInt64 folderSize = folders.GetFolderUnpackSize(f);
      if (folderSize < sum)
        ThrowIncorrect();
      sizes.Add(folderSize - sum);
    }
    id = In().ReadNumber();
  } else {
    for (UInt32 f = 0; f < numFolders; f++) {
      const UInt32 n = itemsPerFolder[f];
      if (n > 1)
        ThrowIncorrect();
      if (n == 1)
        sizes.Add(folders.GetFolderUnpackSize(f));
    }
  }

  // An only item of a folder with a known CRC takes that CRC and has no
  // entry of its own.
  auto takesFolderCrc = [&](UInt32 f) {
    return itemsPerFolder[f] == 1 && folders.FolderCrcs.IsDefined(f);
  };
  UInt32 numDigests = 0;
  for (UInt32 f = 0; f < numFolders; f++)
    if (!takesFolderCrc(f))
      numDigests += itemsPerFolder[f];  // bounded by the sizes read above

  for (; id != k7zEnd; id = In().ReadNumber()) {
    if (id != k7zCrc) {
      In().SkipRecord();
      continue;
    }
    CGrowVector<bool> defined;
    const bool allDefined = In().ReadDefinedVectorHead(numDigests, defined);
    In().RequireRoomForBytes(allDefined ? numDigests : CountSet(defined), 4);
    digests.SetUndefined(sizes.Size());
    UInt32 k = 0;
    UInt32 flag = 0;
    for (UInt32 f = 0; f < numFolders; f++) {
      if (takesFolderCrc(f)) {
        digests.Defs[k] = true;
        digests.Vals[k++] = folders.FolderCrcs.Vals[f];
        continue;
      }
      for (UInt32 j = 0; j < itemsPerFolder[f]; j++, k++) {
        if (allDefined || defined[flag++]) {
          digests.Defs[k] = true;
          digests.Vals[k] = In().ReadUInt32();
        }
      }
    }
  }

  if (digests.Defs.Size() != sizes.Size()) {
    digests.SetUndefined(sizes.Size());
    UInt32 k = 0;
    for (UInt32 f = 0; f < numFolders; f++) {
      if (takesFolderCrc(f)) {
        digests.Defs[k] = true;
        digests.Vals[k] = folders.FolderCrcs.Vals[f];
      }
      k += itemsPerFolder[f];
    }
  }
}

}  // namespace N7z
}  // namespace NArchive
