// FILES INFO: the item count, then sized property records (empty-stream,
// empty-file and anti bit vectors, names, times, attributes, start
// positions, padding), then the items built from them and from the sizes
// and CRCs of the sub-streams.
//
// Each record is read inside a window of exactly its declared size, so a
// record that uses fewer or more bytes is caught at its end. Counts are
// checked against the bytes left before allocating: a bit vector of N items
// needs N bits, a name at least one 16-bit terminator, a defined value its
// 4 or 8 bytes.
#include "archive/7z/exceptions.h"
#include "archive/7z/header_reader.h"

namespace NArchive {
namespace N7z {

namespace {

bool BitAt(const CGrowVector<bool> &bits, UInt32 i) { return i < bits.Size() && bits[i]; }

}  // namespace

void C7zHeaderReader::ReadDefinedU64(UInt32 numItems, CDefinedU64Vector &out) {
  CGrowVector<bool> defined;
  const bool allDefined = In().ReadDefinedVectorHead(numItems, defined);
  CBufferSwitch externalSwitch(*this);
  ReadExternal(externalSwitch, &_externals);
  In().RequireRoomForBytes(allDefined ? numItems : CountSet(defined), 8);
  out.SetUndefined(numItems);
  for (UInt32 i = 0; i < numItems; i++) {
    if (allDefined || defined[i]) {
      out.Defs[i] = true;
      out.Vals[i] = In().ReadUInt64();
    }
  }
}

void C7zHeaderReader::ReadDefinedU32(UInt32 numItems, CDefinedU32Vector &out) {
  CGrowVector<bool> defined;
  const bool allDefined = In().ReadDefinedVectorHead(numItems, defined);
  CBufferSwitch externalSwitch(*this);
  ReadExternal(externalSwitch, &_externals);
  In().RequireRoomForBytes(allDefined ? numItems : CountSet(defined), 4);
  out.SetUndefined(numItems);
  for (UInt32 i = 0; i < numItems; i++) {
    if (allDefined || defined[i]) {
      out.Defs[i] = true;
      out.Vals[i] = In().ReadUInt32();
    }
  }
}

void C7zHeaderReader::ReadNames(C7zDatabase &db, UInt32 numItems) {
  CBufferSwitch externalSwitch(*this);
  ReadExternal(externalSwitch, &_externals);
  C7zByteReader &in = In();
  const UInt64 numUnits = in.Remaining() / 2;
  // Every name ends with a 16-bit zero.
  if (numItems > numUnits)
    ThrowIncorrect();
  db.Names.CopyFrom(in.Current(), (std::size_t)in.Remaining());
  db.NameOffsets.Clear();
  db.NameOffsets.Reserve(numItems + 1);
  const Byte *units = db.Names.Data();
  UInt64 pos = 0;
  for (UInt32 i = 0; i < numItems; i++) {
    db.NameOffsets.Add(pos);
    for (;;) {
      if (pos >= numUnits)
        ThrowIncorrect();
      const bool zero = units[pos * 2] == 0 && units[pos * 2 + 1] == 0;
      pos++;
      if (zero)
        break;
    }
  }
  db.NameOffsets.Add(pos);
  if (pos * 2 != in.Remaining())
    _headerError = true;
  in.SkipToEnd();
  externalSwitch.Remove();
}

UInt64 C7zHeaderReader::ReadFilesInfo(C7zDatabase &db, const CGrowVector<UInt64> &sizes,
                                      const CDefinedU32Vector &digests) {
  const UInt32 numItems = In().ReadCount();
  UInt32 numEmpty = 0;
  CGrowVector<bool> emptyStream;
  CGrowVector<bool> emptyFile;
  CGrowVector<bool> anti;

  for (;;) {
    const UInt64 id = In().ReadNumber();
    if (id == k7zEnd)
      break;
    const UInt64 size = In().ReadNumber();
    if (size > In().Remaining())
      ThrowIncorrect();
    CBufferSwitch window(*this);
    window.Set(In().Current(), size, true);
    C7zByteReader &in = In();
    switch (id) {
      case k7zEmptyStream:
        in.ReadBitVector(numItems, emptyStream);
        numEmpty = CountSet(emptyStream);
        emptyFile.Clear();
        anti.Clear();
        break;
      case k7zEmptyFile:
        in.ReadBitVector(numEmpty, emptyFile);
        break;
      case k7zAnti:
        in.ReadBitVector(numEmpty, anti);
        break;
      case k7zName:
        ReadNames(db, numItems);
        break;
      case k7zCTime:
        ReadDefinedU64(numItems, db.CTime);
        break;
      case k7zATime:
        ReadDefinedU64(numItems, db.ATime);
        break;
      case k7zMTime:
        ReadDefinedU64(numItems, db.MTime);
        break;
      case k7zStartPos:
        ReadDefinedU64(numItems, db.StartPos);
        break;
      case k7zWinAttrib:
        ReadDefinedU32(numItems, db.Attrib);
        break;
      case k7zDummy:
        while (!in.AtEnd())
          if (in.ReadByte() != 0)
            _headerError = true;
        break;
      default:
        db.UnsupportedFeatureWarning = true;
        in.SkipToEnd();
        break;
    }
    if (!In().AtEnd())
      ThrowIncorrect();
    window.Remove();
  }
  const UInt64 closingId = In().ReadNumber();

  // Checked before the items are allocated: the items with data are bound
  // to the sizes already read, the empty ones to the bits of emptyStream.
  if (numItems - numEmpty != sizes.Size())
    ThrowUnsupported();

  bool anyAnti = false;
  for (bool bit : anti)
    anyAnti = anyAnti || bit;
  db.IsAnti.Clear();
  if (anyAnti)
    db.IsAnti.Resize(numItems);

  db.Items.Clear();
  db.Items.Resize(numItems);
  UInt32 emptyIndex = 0;
  UInt32 sizeIndex = 0;
  for (UInt32 i = 0; i < numItems; i++) {
    C7zFileItem &item = db.Items[i];
    bool isAnti = false;
    if (BitAt(emptyStream, i)) {
      item.HasStream = false;
      item.Size = 0;
      item.CrcDefined = false;
      item.IsDir = !BitAt(emptyFile, emptyIndex);
      isAnti = BitAt(anti, emptyIndex);
      emptyIndex++;
    } else {
      item.HasStream = true;
      item.IsDir = false;
      item.Size = sizes[sizeIndex];
      item.CrcDefined = digests.IsDefined(sizeIndex);
      item.Crc = item.CrcDefined ? digests.Vals[sizeIndex] : 0;
      sizeIndex++;
    }
    if (anyAnti)
      db.IsAnti[i] = isAnti;
  }
  return closingId;
}

}  // namespace N7z
}  // namespace NArchive
