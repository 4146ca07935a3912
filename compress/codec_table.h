// The eleven coders of this system and their registration into the
// program's registry (g_CodecRegistry) at start-up.
#pragma once

#include "compress/codec_registry.h"

// Registers the eleven records in their fixed order: BCJ2, BCJ, the five
// branch converters (one loop, PowerPC first), Copy, Delta, LZMA2, LZMA.
// Lookup takes the first record with an id, so the order is part of the
// behaviour even though no two records share an id today. Start-up calls it
// for g_CodecRegistry; tests may fill a registry of their own.
void RegisterCodecs(CCodecRegistry *registry);
