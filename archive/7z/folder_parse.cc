// Parse folder: turns a FOLDER record that already passed the reader's
// checks back into coders, bonds and packed-stream indexes for the folder
// decoder. Only the checks that keep this parse itself safe are repeated.
#include "archive/7z/byte_reader.h"
#include "archive/7z/database.h"
#include "archive/7z/exceptions.h"
#include "archive/7z/format.h"

namespace NArchive {
namespace N7z {

void C7zDatabase::ParseFolder(UInt32 folder, C7zFolder &out) const {
  const UInt64 from = FolderRecordOffsets[folder];
  C7zByteReader in(CoderRecords.Data() + from, FolderRecordOffsets[folder + 1] - from);

  out.Coders.Clear();
  out.Bonds.Clear();
  out.PackStreams.Clear();

  const UInt32 numCoders = in.ReadCount();
  if (numCoders == 0)
    ThrowUnsupported();
  UInt32 numInStreams = 0;
  for (UInt32 i = 0; i < numCoders; i++) {
    C7zCoderRecord &coder = out.Coders.AddNew();
    const Byte flags = in.ReadByte();
    if ((flags & kCoderReservedBits) != 0)
      ThrowUnsupported();
    const unsigned idSize = flags & kCoderIdSizeMask;
    if (idSize > kMaxMethodIdSize || idSize > in.Remaining())
      ThrowUnsupported();
    UInt64 id = 0;
    for (unsigned j = 0; j < idSize; j++)
      id = (id << 8) | in.ReadByte();
    coder.MethodId = id;
    if ((flags & kCoderHasStreamCounts) != 0) {
      coder.NumInStreams = in.ReadCount();
      in.ReadCount();  // output stream count: checked to be 1 when read
    } else {
      coder.NumInStreams = 1;
    }
    if ((flags & kCoderHasProperties) != 0) {
      const UInt32 propsSize = in.ReadCount();
      in.RequireRoomForBytes(propsSize, 1);
      coder.Props.Resize(propsSize);
      in.ReadBytes(coder.Props.begin(), propsSize);
    }
    // Counts were limited to 64 per coder and per folder when read, so the
    // sum cannot wrap for records that passed the reader.
    numInStreams += coder.NumInStreams;
    if (numInStreams > kMaxInStreamsInFolder)
      ThrowUnsupported();
  }

  const UInt32 numBonds = numCoders - 1;
  for (UInt32 i = 0; i < numBonds; i++) {
    C7zBond bond;
    bond.InStreamNo = in.ReadCount();
    bond.SourceCoder = in.ReadCount();
    out.Bonds.Add(bond);
  }
  if (numInStreams < numBonds)
    ThrowUnsupported();
  const UInt32 numPackStreams = numInStreams - numBonds;
  if (numPackStreams == 1) {
    UInt32 stream = 0;
    for (; stream < numInStreams; stream++) {
      bool bound = false;
      for (const C7zBond &bond : out.Bonds)
        bound = bound || bond.InStreamNo == stream;
      if (!bound)
        break;
    }
    if (stream == numInStreams)
      ThrowUnsupported();
    out.PackStreams.Add(stream);
  } else {
    for (UInt32 i = 0; i < numPackStreams; i++)
      out.PackStreams.Add(in.ReadCount());
  }
  out.MainCoder = FolderMainCoder[folder];
  // The reader stored exactly the bytes it checked; anything else here
  // means the arrays were altered.
  if (!in.AtEnd())
    ThrowIncorrect();
}

}  // namespace N7z
}  // namespace NArchive
