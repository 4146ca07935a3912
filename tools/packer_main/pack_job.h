// One run of the packer: from a payload and a configuration to a finished,
// checked installer file.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"

enum class EPackMethod { kLzma2, kLzma, kCopy, kBcj2 };

struct CPackOptions {
  std::vector<std::string> Inputs;
  std::string Output;
  std::string StubPath;
  std::vector<std::pair<std::string, std::string>> ConfigPairs;  // from options
  std::string ConfigFile;                                         // UTF-8 text file, or empty
  EPackMethod Method = EPackMethod::kLzma2;
  bool X86ForExecutables = true;
  UInt32 Level = 7;
  UInt64 BlockSize = 4u << 20;  // LZMA2 pieces the stub can decode in parallel
  UInt32 Threads = 2;
  bool Solid = true;
};

struct CPackReport {
  size_t Files = 0, Folders = 0;
  UInt64 PayloadBytes = 0, ArchiveBytes = 0, StubBytes = 0, ConfigBytes = 0;
  // Things that make the installer unlikely to work, but not certainly
  // wrong enough to refuse it.
  std::vector<std::string> Warnings;
};

// Reports the step now running ("compressing", "verifying", ...).
using PackStepFunction = std::function<void(const std::string &step)>;

// While "compressing" runs: bytes of payload taken in by the compressors so
// far, out of the total. Called from the compressing threads, one call at a
// time, with values that never decrease; the last call has the total.
using PackProgressFunction = std::function<void(UInt64 consumed, UInt64 total)>;

// Builds the installer. On any failure nothing is left at the output path
// and `error` says what went wrong.
bool RunPackJob(const CPackOptions &options, CPackReport &report, const PackStepFunction &step, std::string *error,
                const PackProgressFunction &progress = {});
