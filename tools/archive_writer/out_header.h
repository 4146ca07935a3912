// The records of a 7z header as the writer describes them, and their
// encoding: folders (coder graphs), streams info, files info, the plain
// header and the packed-header streams info.
//
// The structures say what goes into the archive, not whether it is
// sensible: a reader test can describe a folder of 65 coders or a bond to a
// missing stream and get exactly those bytes.
#pragma once

#include <string>
#include <vector>

#include "tools/archive_writer/out_bytes.h"

namespace N7zOut {

using UString = std::basic_string<WChar>;

// Method ids as stored in coder records.
enum : UInt64 {
  kMethodCopy = 0x00,
  kMethodDelta = 0x03,
  kMethodLzma2 = 0x21,
  kMethodLzma = 0x030101,
  kMethodBcj = 0x03030103,
  kMethodBcj2 = 0x0303011B,
  kMethodPpc = 0x03030205,
  kMethodIa64 = 0x03030401,
  kMethodArm = 0x03030501,
  kMethodArmt = 0x03030701,
  kMethodSparc = 0x03030805,
  kMethodAes = 0x06F10701,
};

struct COutCoder {
  UInt64 methodId = 0;
  std::vector<Byte> properties;
  UInt32 numInStreams = 1;
  UInt32 numOutStreams = 1;
  // Bytes of the stored method id: 0 picks the shortest form that still
  // stores one byte for id 0 (Copy), as readers expect; a test may ask for
  // other lengths (0 to 15 is what the flags can say).
  unsigned idSize = 0;
  bool idSizeSet = false;
  // Writes the stream counts even for a 1-in, 1-out coder.
  bool forceStreamCounts = false;
};

struct COutBond {
  UInt32 inStream;  // input stream index within the folder
  UInt32 coder;     // coder whose output feeds it
};

struct COutFolder {
  std::vector<COutCoder> coders;
  std::vector<COutBond> bonds;
  // Input streams fed by packed streams, in packed-stream order; written
  // only when there is not exactly one of them (as the grammar wants).
  std::vector<UInt32> packedStreams;
  std::vector<UInt64> unpackSizes;  // one per coder
  bool crcDefined = false;
  UInt32 crc = 0;

  UInt32 NumInStreams() const;
  UInt32 NumPackedStreams() const { return NumInStreams() - UInt32(bonds.size()); }
  // The coder whose output no bond uses (the folder's output).
  UInt32 MainCoder() const;
  UInt64 UnpackSize() const { return unpackSizes.empty() ? 0 : unpackSizes[MainCoder()]; }
};

// Everything a STREAMS INFO can say.
struct COutStreams {
  UInt64 packPos = 0;
  std::vector<UInt64> packSizes;
  std::vector<COutFolder> folders;
  // Sub-streams: items per folder and the size and CRC of every item with
  // data, in folder order. Empty numUnpackStreams: no SUB-STREAMS INFO.
  std::vector<UInt32> numUnpackStreams;
  std::vector<UInt64> itemSizes;
  std::vector<UInt32> itemCrcs;
};

// One item of the FILES INFO.
struct COutFileEntry {
  UString name;
  bool hasStream = false;
  bool isDir = false;
  bool isAnti = false;
  bool attribDefined = false;
  UInt32 attrib = 0;
  bool cTimeDefined = false, aTimeDefined = false, mTimeDefined = false;
  UInt64 cTime = 0, aTime = 0, mTime = 0;
};

void WriteFolder(COutBytes &out, const COutFolder &folder);
void WriteStreamsInfo(COutBytes &out, const COutStreams &streams);
void WriteFilesInfo(COutBytes &out, const std::vector<COutFileEntry> &files);

// kHeader, the main streams info (when it has folders or pack streams), the
// files info (when there are files), kEnd.
std::vector<Byte> BuildPlainHeader(const COutStreams &mainStreams,
                                   const std::vector<COutFileEntry> &files);

// kEncodedHeader and the streams info of the one folder that holds the
// packed header.
std::vector<Byte> BuildEncodedHeaderRecord(const COutStreams &headerStreams);

}  // namespace N7zOut
