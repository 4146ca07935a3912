// Factories of the LZMA2 and LZMA records (declared in coder_factories.h):
// the decompressors are stream coders.
#include "compress/coder_factories.h"
#include "compress/lzma2_decoder.h"
#include "compress/lzma_decoder.h"

IUnknown *MakeLzma2Decoder() { return static_cast<IStreamCoder *>(new NCompress::CLzma2Decoder); }
IUnknown *MakeLzmaDecoder() { return static_cast<IStreamCoder *>(new NCompress::CLzmaDecoder); }
