// The eleven coders of this system and their registration. Start-up calls
// RegisterCodecs(&g_CodecRegistry) once, after the other start-up steps
// (see startup/static_init.cc); tests may fill a registry of their own.
#pragma once

#include "compress/codec_registry.h"

// Registers the eleven records in their fixed order: BCJ2, BCJ, the five
// branch converters (one loop, PowerPC first), Copy, Delta, LZMA2, LZMA.
// Lookup takes the first record with an id, so the order is part of the
// behaviour even though no two records share an id today.
void RegisterCodecs(CCodecRegistry *registry);
