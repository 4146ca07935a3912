// Codes the data of one folder with the coder graph the options ask for
// and describes that graph as a folder record: coders, bonds, packed-stream
// order, every coder's output size.
//
// Graphs:
//   Copy, LZMA, LZMA2     one coder
//   filter + any of them  the compressor (coder 0, fed by the packed stream)
//                         bound to the converter (coder 1, the folder's
//                         output): the order other readers expect
//   BCJ2                  LZMA (jump), LZMA (call), main compressor -> BCJ2
//                         (coder 3); the range-coder stream is stored
#pragma once

#include <vector>

#include "tools/archive_writer/input_progress.h"
#include "tools/archive_writer/out_header.h"
#include "tools/archive_writer/write_options.h"

namespace N7zOut {

struct CEncodedFolder {
  COutFolder folder;
  std::vector<std::vector<Byte>> packStreams;  // in the folder's packed-stream order
};

// `memberEnds`: end offsets of the folder's items in `data` (used by BCJ2).
// The compressors report the input they take in to `progress` (may be null).
HRESULT EncodeFolder(const Byte *data, size_t size, const std::vector<UInt64> &memberEnds,
                     const CWriteOptions &options, CEncodedFolder &result,
                     CInputProgress *progress = nullptr);

}  // namespace N7zOut
