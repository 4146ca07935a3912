// The reader's check of one stored FOLDER record: every coder, stream and
// bond rule of the format, applied while the header is read. The record is
// then kept as bytes; the folder decoder parses it again when needed.
#pragma once

#include "archive/7z/byte_reader.h"

namespace NArchive {
namespace N7z {

struct C7zFolderShape {
  UInt32 NumCoders = 0;
  UInt32 NumPackStreams = 0;
  UInt32 MainCoder = 0;
};

// Reads one FOLDER record from `in`. Violations of the coder, stream and
// bond rules raise CUnsupportedFeatureException; reads past the buffer and
// property sizes beyond it raise CInArchiveException.
C7zFolderShape ReadFolderRecord(C7zByteReader &in);

}  // namespace N7z
}  // namespace NArchive
