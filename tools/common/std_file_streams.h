// File streams for the command-line tools, on the C library's files so that
// one source serves Linux and Windows (where names are opened as UTF-16).
#pragma once

#include <cstdio>
#include <string>

#include "common/stream_interfaces.h"

// Opens `path` (UTF-8) for reading or writing; null when that fails.
std::FILE *OpenToolFile(const std::string &path, bool write);

class CStdFileReader : public ISeekableReader {
 public:
  COMPONENT_ANSWERS(ISeekableReader)
  explicit CStdFileReader(std::FILE *file) : _file(file) {}
  virtual ~CStdFileReader() {
    if (_file)
      std::fclose(_file);
  }
  HRESULT Read(void *data, UInt32 size, UInt32 *processed) override;
  HRESULT Seek(Int64 offset, UInt32 origin, UInt64 *newPosition) override;

 private:
  std::FILE *_file;
};

class CStdFileWriter : public IByteWriter {
 public:
  COMPONENT_ANSWERS(IByteWriter)
  explicit CStdFileWriter(std::FILE *file) : _file(file) {}
  virtual ~CStdFileWriter() { Close(); }
  HRESULT Write(const void *data, UInt32 size, UInt32 *processed) override;
  // Flushes and closes; false when the data did not all reach the file.
  bool Close();

 private:
  std::FILE *_file;
  bool _failed = false;
};
