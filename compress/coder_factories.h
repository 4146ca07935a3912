// Factories of the registered coders: one per record and direction, no
// arguments. Each returns a new object with count 0 as the IUnknown of the
// interface its record stands for (IBufferFilter for the in-place filters,
// IMultiStreamCoder for BCJ2, IStreamCoder for the others). The codec table
// refers to them; the first holder takes the first reference.
#pragma once

#include "common/component.h"

IUnknown *MakeBcj2Decoder();
IUnknown *MakeBcjDecoder();
IUnknown *MakePpcDecoder();
IUnknown *MakePpcEncoder();
IUnknown *MakeIa64Decoder();
IUnknown *MakeIa64Encoder();
IUnknown *MakeArmDecoder();
IUnknown *MakeArmEncoder();
IUnknown *MakeArmThumbDecoder();
IUnknown *MakeArmThumbEncoder();
IUnknown *MakeSparcDecoder();
IUnknown *MakeSparcEncoder();
IUnknown *MakeCopyCoder();  // both directions: copying is its own inverse
IUnknown *MakeDeltaDecoder();
IUnknown *MakeLzma2Decoder();
IUnknown *MakeLzmaDecoder();
