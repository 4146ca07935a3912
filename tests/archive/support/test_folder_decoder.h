// A stand-in for the real folder decoder in header reader tests: decodes
// folders of one coder with one packed stream, Copy, LZMA or LZMA2 (the
// latter two straight through liblzma), which is what packed headers of
// real archives use.
#pragma once

#include "archive/7z/folder_decode_seam.h"

namespace test7z {

struct CTestDecoderStats {
  int Created = 0;
  int Decodes = 0;
};
extern CTestDecoderStats g_decoderStats;

NArchive::N7z::I7zFolderDecoder *CreateTestFolderDecoder();

}  // namespace test7z
