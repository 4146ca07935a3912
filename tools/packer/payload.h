// The files and folders an installer carries, read from the packer's
// command-line inputs.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

struct CPayloadItem {
  std::u16string Name;  // relative path, "/" between parts
  std::string SourcePath;
  bool IsDir = false;
  std::vector<Byte> Data;
  UInt32 Attributes = 0;  // Windows attribute bits
  UInt64 MTime = 0;       // FILETIME ticks; 0 when unknown
};

// Reads the inputs: one folder (its contents, recursively, become the
// payload) or a list of files (placed at the top level by their names).
// Folders below the root become empty-stream folder items. Items are
// sorted by name so the same input gives the same installer.
bool CollectPayload(const std::vector<std::string> &inputs, std::vector<CPayloadItem> &items, std::string *error);

// True for data that starts like a Windows executable (MZ header): the x86
// converter helps such files and only those.
bool LooksLikeExecutable(const std::vector<Byte> &data);
