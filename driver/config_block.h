// The configuration block stored in the installer's own file between a
// start and an end marker, its text grammar and key lookup.
#pragma once

#include "common/text_string.h"
#include "common/vectors.h"

// The two markers, whole once the start-up initialiser has run. They are
// stored with a comma in place of the leading semicolon so that the
// program's own image, which the scan reads from its first byte, never
// holds a marker.
extern const char *const kConfigStartMarker;  // ";!@Install@!UTF-8!"
extern const char *const kConfigEndMarker;    // ";!@InstallEnd@!"

// The scan reads the file through one window of this size and gives up
// once this much of the file lies behind it: the block is written right
// behind the stub, well inside the first MiB.
constexpr UInt32 kConfigWindowSize = 4096;
constexpr UInt64 kConfigScanLimit = 1 << 20;

// Reads the text between the markers into `text` (cleared first). True with
// an empty text when the file holds no start marker within the limit; false
// when the file cannot be read, a zero byte stands inside the block, the
// block runs past the limit, or the file ends before the end marker.
bool ReadConfigBlock(const WString &filePath, const char *startMarker, const char *endMarker, BString &text);

struct CConfigPair {
  WString key;
  WString value;
};

// Pairs in the order of the text; duplicate keys stay separate pairs.
using CSfxConfig = CPtrVector<CConfigPair>;

// Parses the whole text (cleared first). False at the first syntax or
// UTF-8 error; the pairs appended before it are then to be discarded.
bool ParseConfigText(const BString &text, CSfxConfig &config);

// Index of the first pair whose key equals `name` exactly, or -1.
int FindConfigPair(const CSfxConfig &config, const char *name);
// The value of the first pair named `name`, empty when there is none.
WString FindConfigValue(const CSfxConfig &config, const char *name);
