// Read and write loops shared by the coders and the archive reader. Each
// call moves at most 2^31 bytes so that the 32-bit counts of the stream
// interfaces never overflow.
#pragma once

#include "common/stream_interfaces.h"

// Reads until `*size` bytes arrived, the stream ended (a read of 0 bytes)
// or a read failed (its error is returned). *size receives the count read.
HRESULT ReadFully(IByteReader *reader, void *data, UInt64 *size);

// ReadFully; fewer bytes than asked gives S_FALSE.
HRESULT ReadExactly(IByteReader *reader, void *data, UInt64 size);

// Writes all of `data`; a write error is returned as is, and a write that
// accepts 0 bytes gives E_FAIL.
HRESULT WriteFully(IByteWriter *writer, const void *data, UInt64 size);
