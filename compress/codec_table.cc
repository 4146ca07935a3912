// The program's codec registry and the records of its eleven coders.
//
// The registry is defined here, beside the start-up object that fills it,
// so that a program that looks up a coder (through g_CodecRegistry or
// MakeCoder) always links this file and with it the registration: a static
// library member that nothing refers to would be left out, initialiser and
// all. The initialiser's priority (common/startup_order.h) puts the codecs
// last among the start-up steps, after the configuration markers, the CRC
// table, the stream functions and the formats.
#include "common/startup_order.h"
#include "compress/codec_table.h"
#include "compress/coder_factories.h"

// No initialiser: zero-initialised before any start-up code runs.
CCodecRegistry g_CodecRegistry;

namespace {

const CCodecRecord kBcj2Record = {MakeBcj2Decoder, nullptr, 0x0303011B, "BCJ2", 4, false};
const CCodecRecord kBcjRecord = {MakeBcjDecoder, nullptr, 0x03030103, "BCJ", 1, true};

// The branch converters other than x86 convert in both directions.
const CCodecRecord kBranchRecords[] = {
    {MakePpcDecoder, MakePpcEncoder, 0x03030205, "PPC", 1, true},
    {MakeIa64Decoder, MakeIa64Encoder, 0x03030401, "IA64", 1, true},
    {MakeArmDecoder, MakeArmEncoder, 0x03030501, "ARM", 1, true},
    {MakeArmThumbDecoder, MakeArmThumbEncoder, 0x03030701, "ARMT", 1, true},
    {MakeSparcDecoder, MakeSparcEncoder, 0x03030805, "SPARC", 1, true},
};

const CCodecRecord kCopyRecord = {MakeCopyCoder, MakeCopyCoder, 0x00, "Copy", 1, false};
const CCodecRecord kDeltaRecord = {MakeDeltaDecoder, nullptr, 0x03, "Delta", 1, true};
const CCodecRecord kLzma2Record = {MakeLzma2Decoder, nullptr, 0x21, "LZMA2", 1, false};
const CCodecRecord kLzmaRecord = {MakeLzmaDecoder, nullptr, 0x030101, "LZMA", 1, false};

}  // namespace

void RegisterCodecs(CCodecRegistry *registry) {
  registry->Register(&kBcj2Record);
  registry->Register(&kBcjRecord);
  for (const CCodecRecord &record : kBranchRecords)
    registry->Register(&record);
  registry->Register(&kCopyRecord);
  registry->Register(&kDeltaRecord);
  registry->Register(&kLzma2Record);
  registry->Register(&kLzmaRecord);
}

namespace {

struct CCodecRegistration {
  CCodecRegistration() { RegisterCodecs(&g_CodecRegistry); }
};
CCodecRegistration g_codecRegistration QF_STARTUP(QF_INIT_CODERS);

}  // namespace

HRESULT MakeCoder(UInt64 methodId, bool encode, CNewCoder *out) {
  return g_CodecRegistry.MakeCoder(methodId, encode, out);
}
