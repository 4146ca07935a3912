// Factories of the LZMA and LZMA2 records (declared in coder_factories.h).
#include "compress/coder_factories.h"
#include "compress/lzma2_decoder.h"
#include "compress/lzma_decoder.h"

IUnknown *MakeLzma2Decoder() { return static_cast<IStreamCoder *>(new NCompress::CLzma2Decoder); }
IUnknown *MakeLzmaDecoder() { return static_cast<IStreamCoder *>(new NCompress::CLzmaDecoder); }
