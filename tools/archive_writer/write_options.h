// What the archive writer is asked to produce: the coder graph of every
// folder, its compression parameters, solid grouping and the header form.
#pragma once

#include <vector>

#include "platform/types.h"

namespace N7zOut {

enum class EMethod {
  kCopy,   // stored
  kLzma,   // LZMA, 5 property bytes
  kLzma2,  // LZMA2, one block or many independently coded blocks
  kBcj2,   // BCJ2 with its main stream in `bcj2MainMethod`, call and jump in LZMA
};

// A converter in front of the compressor (ignored with kBcj2).
enum class EFilter { kNone, kX86, kPpc, kIa64, kArm, kArmt, kSparc, kDelta };

// The four BCJ2 streams: main, call, jump, range coder.
struct CBcj2Streams {
  std::vector<Byte> streams[4];
};

// Splits the x86 code of one folder into the BCJ2 streams. `memberEnds`
// are the end offsets of the folder's items (the conversion rule other
// writers follow converts only targets below the end of the current item).
using Bcj2SplitFunction = HRESULT (*)(const Byte *data, size_t size,
                                      const std::vector<UInt64> &memberEnds, CBcj2Streams &out);

struct CWriteOptions {
  EMethod method = EMethod::kLzma2;
  EFilter filter = EFilter::kNone;
  UInt32 deltaDistance = 1;  // 1 to 256

  UInt32 level = 5;     // liblzma preset 0 to 9
  UInt32 dictSize = 0;  // 0: the preset's

  // LZMA2: 0 writes one block; otherwise the folder's data is cut into
  // pieces of this size, each coded on its own with a dictionary reset, so
  // a multi-threaded decoder can split the stream at the piece borders.
  UInt64 lzma2BlockSize = 0;
  UInt32 threads = 1;  // encoder threads for the LZMA2 pieces

  bool solid = true;
  UInt64 solidBlockSize = 0;  // 0: all items with data in one folder

  bool packHeader = false;  // compress the header with `headerMethod`
  EMethod headerMethod = EMethod::kLzma;
  bool folderCrc = false;   // also store each folder's output CRC

  EMethod bcj2MainMethod = EMethod::kLzma2;
  // Null takes the writer's own splitter (SplitBcj2); tests may pass another.
  Bcj2SplitFunction bcj2Split = nullptr;
};

}  // namespace N7zOut
