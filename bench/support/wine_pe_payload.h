// The benchmarks' common payload: real x86-64 code, the largest of Wine's PE
// files concatenated, and raw liblzma encodings of it kept on disk between
// runs (encoding 100 MiB at preset 6 takes minutes).
#pragma once

#include <lzma.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using BenchBytes = std::vector<uint8_t>;

// Appends the whole file; false when it cannot be read.
bool AppendFileBytes(const std::string &path, BenchBytes *out);

// The largest PE files of Wine's x86-64 folder, concatenated until there are
// at least minBytes; ends the program with a message when there are fewer.
BenchBytes LoadWinePePayload(size_t minBytes);

// data raw-encoded with chain, read from or written to
// $QF_BENCH_CACHE/wine-pe-<size><suffix> (default folder: the working one).
BenchBytes CachedRawEncode(const BenchBytes &data, const lzma_filter *chain, const std::string &suffix);
