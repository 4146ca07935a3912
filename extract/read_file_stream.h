// Seekable input stream over a file: the installer's own executable (or its
// ".dat" companion) as the open layer and the 7z handler read it.
#pragma once

#include "common/stream_interfaces.h"
#include "extract/file_handle.h"

class CReadFileStream : public ISeekableReader, public ISizeSource, public IStreamProps, public IStreamProps2 {
 public:
  // Deliberately not IByteReader by itself: callers that need a sequential
  // reader use the ISeekableReader pointer as one.
  COMPONENT_ANSWERS(ISeekableReader, ISizeSource, IStreamProps, IStreamProps2)

  CFileHandle File;

  HRESULT Read(void *data, UInt32 size, UInt32 *processed) override;
  HRESULT Seek(Int64 offset, UInt32 origin, UInt64 *newPosition) override;
  HRESULT GetSize(UInt64 *size) override;
  HRESULT GetFileProps(UInt64 *size, FILETIME *cTime, FILETIME *aTime, FILETIME *mTime, UInt32 *attributes) override;
  HRESULT GetFileProps2(CStreamFileProps *props) override;
};

// Seek as both file streams do it: origins 0..2, else STG_E_INVALIDFUNCTION.
HRESULT SeekFile(CFileHandle &file, Int64 offset, UInt32 origin, UInt64 *newPosition);
