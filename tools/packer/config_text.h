// The configuration block that the packer writes behind the stub.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The keys the stub reads, in the order the packer writes them.
extern const char *const kConfigKeys[7];

// One `Key="value"` line per pair, values escaped so that the stub's
// parser gives them back exactly (backslash, quote, line feed and tab).
std::string BuildConfigText(const std::vector<std::pair<std::string, std::string>> &pairs);

// The whole block: start marker, text, end marker.
std::string BuildConfigBlock(const std::string &text);

// Checks a configuration text with the stub's own parser. On failure the
// reason names the line where the text stops making sense.
bool CheckConfigText(const std::string &text, std::string *reason);
