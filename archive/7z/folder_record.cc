/*
 * Checks one stored FOLDER record while the header is read and returns its coder count,
 * packed-stream count and main coder. Coders come first, and their input streams are summed under
 * the per-coder and per-folder limits. Then each of the numCoders-1 bonds must name an input
 * stream and a coder that no earlier bond named. Unless exactly one packed stream is implied, each
 * listed packed stream must then be in range and still unbound.
 */
#include "archive/7z/folder_record.h"

#include "archive/7z/exceptions.h"
#include "archive/7z/format.h"

namespace NArchive {
namespace N7z {

C7zFolderShape ReadFolderRecord(C7zByteReader &in) {
  C7zFolderShape shape;
  const UInt32 numCoders = in.ReadCount();
  if (numCoders == 0 || numCoders > kMaxCodersInFolder)
    ThrowUnsupported();

  UInt32 numInStreams = 0;
  for (UInt32 i = 0; i < numCoders; i++) {
    const Byte flags = in.ReadByte();
    if ((flags & kCoderReservedBits) != 0)
      ThrowUnsupported();
    const unsigned idSize = flags & kCoderIdSizeMask;
    if (idSize > kMaxMethodIdSize)
      ThrowUnsupported();
    in.Skip(idSize);
    UInt32 coderInStreams = 1;
    if ((flags & kCoderHasStreamCounts) != 0) {
      coderInStreams = in.ReadCount();
      if (coderInStreams > kMaxInStreamsPerCoder)
        ThrowUnsupported();
      if (in.ReadCount() != 1)
        ThrowUnsupported();
    }
    numInStreams += coderInStreams;  // at most 64 * 65: no wrap
    if (numInStreams > kMaxInStreamsInFolder)
      ThrowUnsupported();
    if ((flags & kCoderHasProperties) != 0) {
      const UInt32 propsSize = in.ReadCount();
      if (propsSize > in.Remaining())
        ThrowIncorrect();
      in.Skip(propsSize);
    }
  }

  // Both tables are small: at most 64 streams and 64 coders per folder.
  bool streamBound[kMaxInStreamsInFolder] = {};
  bool coderBound[kMaxCodersInFolder] = {};
  const UInt32 numBonds = numCoders - 1;
  if (numInStreams < numBonds)
    ThrowUnsupported();
  for (UInt32 i = 0; i < numBonds; i++) {
    const UInt32 stream = in.ReadCount();
    if (stream >= numInStreams || streamBound[stream])
      ThrowUnsupported();
    streamBound[stream] = true;
    const UInt32 coder = in.ReadCount();
    if (coder >= numCoders || coderBound[coder])
      ThrowUnsupported();
    coderBound[coder] = true;
  }

  // Example: three coders with one input each and two bonds give 3 - 2 = 1 packed stream, which
  // the record does not list.
  const UInt32 numPackStreams = numInStreams - numBonds;
  if (numPackStreams != 1) {
    for (UInt32 i = 0; i < numPackStreams; i++) {
      const UInt32 stream = in.ReadCount();
      if (stream >= numInStreams || streamBound[stream])
        ThrowUnsupported();
      streamBound[stream] = true;
    }
  }

  UInt32 main = 0;
  // Each bond marks a distinct coder, so numCoders-1 bonds leave exactly one coder unmarked, and
  // that coder becomes the main coder.
  while (main < numCoders && coderBound[main])
    main++;
  if (main == numCoders)
    ThrowUnsupported();

  shape.NumCoders = numCoders;
  shape.NumPackStreams = numPackStreams;
  shape.MainCoder = main;
  return shape;
}

}  // namespace N7z
}  // namespace NArchive
