// The codec registry: the program-wide table of the coders this system can
// create, filled once at start-up and read-only afterwards, and MakeCoder,
// which creates a coder for a 7z method identifier.
//
// 64 slots are plenty for the eleven coders we register; the table is a
// plain array so that it is zero-initialised before any start-up code runs
// and needs no constructor of its own.
#pragma once

#include "common/coder_interfaces.h"

// A factory makes a new object with count 0 (or null) and returns it as the
// IUnknown of the interface its record stands for: an IBufferFilter for an
// in-place filter, an IMultiStreamCoder when StreamCount is not 1, else an
// IStreamCoder.
using CCoderFactory = IUnknown *(*)();

// One registration record: constant data with static lifetime.
struct CCodecRecord {
  CCoderFactory MakeDecoder;  // may be null
  CCoderFactory MakeEncoder;  // may be null
  UInt64 Id;                  // method identifier as stored in 7z folder records
  const char *Name;           // display name; plays no part in lookup
  UInt32 StreamCount;         // packed-side streams (1 for ordinary coders)
  bool IsInPlaceFilter;       // the factory makes an IBufferFilter
};

// The result of creation, owned by the caller.
struct CNewCoder {
  CRef<IStreamCoder> Coder;            // single-stream coders and wrapped filters
  CRef<IMultiStreamCoder> MultiCoder;  // coders with StreamCount other than 1
  bool IsForeign = false;              // always false in this system
  bool IsInPlaceFilter = false;        // Coder is a CFilterAdaptor around a filter
  UInt32 StreamCount = 1;              // 1 unless MultiCoder is set

  ~CNewCoder() {
    MultiCoder.Release();
    Coder.Release();
  }
};

struct CCodecRegistry {
  static constexpr UInt32 kMaxRecords = 64;

  const CCodecRecord *Records[kMaxRecords];
  UInt32 Count;

  // Appends the record; beyond kMaxRecords records are dropped silently.
  void Register(const CCodecRecord *record);

  // Creates the coder for `methodId` in the asked direction. An identifier
  // without a record (or without a factory for that direction) is not an
  // error: S_OK with nothing created, and the caller checks Coder and
  // MultiCoder.
  HRESULT MakeCoder(UInt64 methodId, bool encode, CNewCoder *out) const;
};

// The program's registry, filled at start-up with the coders of this system
// (codec_table.cc). Static storage: zero before any registration.
extern CCodecRegistry g_CodecRegistry;

// MakeCoder on the program's registry.
HRESULT MakeCoder(UInt64 methodId, bool encode, CNewCoder *out);
