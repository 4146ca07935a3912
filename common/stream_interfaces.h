// Group 03: stream interfaces. Operations are listed in slot order.
//
// Read: `processed` may be null and is set to 0 first; size 0 returns S_OK
// at once; S_OK with 0 bytes read means end of stream; a reader may return
// fewer bytes than asked without being at the end.
// Write: `processed` may be null; a writer may accept fewer bytes than
// offered. Seek origins: 0 start, 1 current, 2 end; others give
// STG_E_INVALIDFUNCTION.
#pragma once

#include "common/component.h"

DECLARE_INTERFACE_ID(IByteReader, 0x03, 0x01)
struct IByteReader : public IUnknown {
  virtual HRESULT Read(void *data, UInt32 size, UInt32 *processed) = 0;
};

DECLARE_INTERFACE_ID(IByteWriter, 0x03, 0x02)
struct IByteWriter : public IUnknown {
  virtual HRESULT Write(const void *data, UInt32 size, UInt32 *processed) = 0;
};

DECLARE_INTERFACE_ID(ISeekableReader, 0x03, 0x03)
struct ISeekableReader : public IByteReader {
  virtual HRESULT Seek(Int64 offset, UInt32 origin, UInt64 *newPosition) = 0;
};

DECLARE_INTERFACE_ID(ISeekableWriter, 0x03, 0x04)
struct ISeekableWriter : public IByteWriter {
  virtual HRESULT Seek(Int64 offset, UInt32 origin, UInt64 *newPosition) = 0;
  virtual HRESULT SetSize(UInt64 newSize) = 0;
};

DECLARE_INTERFACE_ID(ISizeSource, 0x03, 0x06)
struct ISizeSource : public IUnknown {
  virtual HRESULT GetSize(UInt64 *size) = 0;
};

DECLARE_INTERFACE_ID(IWriterFinish, 0x03, 0x07)
struct IWriterFinish : public IUnknown {
  virtual HRESULT FinishOutput() = 0;
};

DECLARE_INTERFACE_ID(IStreamProps, 0x03, 0x08)
struct IStreamProps : public IUnknown {
  // Each out-pointer is optional.
  virtual HRESULT GetFileProps(UInt64 *size, FILETIME *cTime, FILETIME *aTime, FILETIME *mTime,
                               UInt32 *attributes) = 0;
};

struct CStreamFileProps {
  UInt64 Size;
  UInt32 VolumeSerialNumber;
  UInt64 FileIndex;
  UInt64 Reserved;  // 0
  UInt32 LinkCount;
  UInt32 Attributes;
  FILETIME CTime;
  FILETIME ATime;
  FILETIME MTime;
};

DECLARE_INTERFACE_ID(IStreamProps2, 0x03, 0x09)
struct IStreamProps2 : public IUnknown {
  virtual HRESULT GetFileProps2(CStreamFileProps *props) = 0;
};
