// Builds coder graphs for the tests from short literal lists.
#pragma once

#include <initializer_list>
#include <utility>

#include "compress/mixer/coder_graph.h"

inline CCoderGraph MakeGraph(std::initializer_list<UInt32> streamCounts,
                             std::initializer_list<std::pair<UInt32, UInt32>> bonds,  // {InStreamNo, SourceCoder}
                             std::initializer_list<UInt32> externals, UInt32 outputCoder) {
  CCoderGraph g;
  for (UInt32 c : streamCounts)
    g.Coders.Add(c);
  for (const auto &b : bonds)
    g.Bonds.Add(CGraphBond{b.first, b.second});
  for (UInt32 e : externals)
    g.ExternalInputs.Add(e);
  g.OutputCoder = outputCoder;
  return g;
}

// The shapes of real folders, in the coder order 7z archives use.
// An x86 filter (coder 0, the output) behind LZMA2 (coder 1).
inline CCoderGraph FilterBehindDecoder() { return MakeGraph({1, 1}, {{0, 1}}, {1}, 0); }
// BCJ2 (coder 0, four streams) fed by three LZMA coders and one packed stream.
inline CCoderGraph Bcj2WithThreeDecoders() {
  return MakeGraph({4, 1, 1, 1}, {{0, 1}, {1, 2}, {2, 3}}, {4, 5, 6, 3}, 0);
}
// Delta behind x86 behind LZMA.
inline CCoderGraph TwoFiltersBehindDecoder() { return MakeGraph({1, 1, 1}, {{0, 1}, {1, 2}}, {2}, 0); }
