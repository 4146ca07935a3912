// The description of a coder graph in decoding direction, and the check
// that it is a tree the mixer can run.
//
// Each coder has StreamCount packed-side streams (its inputs) and exactly
// one output. Packed-side streams are numbered globally: coder 0's first,
// then coder 1's, and so on. Each of them is either an external input (a
// packed stream of the folder) or fed, through a bond, by another coder's
// output.
#pragma once

#include "common/vectors.h"
#include "platform/types.h"

struct CGraphBond {
  UInt32 InStreamNo;   // global packed-side stream number
  UInt32 SourceCoder;  // coder whose output feeds that stream
};

struct CCoderGraph {
  CGrowVector<UInt32> Coders;  // StreamCount of each coder
  CGrowVector<CGraphBond> Bonds;
  CGrowVector<UInt32> ExternalInputs;  // stream numbers, in packed-stream order
  UInt32 OutputCoder = 0;

  // Derived by CheckGraph.
  CGrowVector<UInt32> FirstStreamOfCoder;
  CGrowVector<UInt32> CoderOfStream;

  // Position of `stream` in ExternalInputs, or -1.
  int FindExternalInput(UInt32 stream) const;
  // Index of the first bond feeding `stream`, or -1.
  int FindBondForStream(UInt32 stream) const;
};

// Thrown (as an int) when a graph that CheckGraph would have rejected is
// met where a consistent one is required.
constexpr int kBadGraphException = 20150213;

// Fills the derived maps and accepts the graph only when every coder is
// reached exactly once from OutputCoder and every packed-side stream is
// either external or bonded. Such a graph has no cycles and no stream with
// two sources, which the mixer's threads and pipes rely on.
bool CheckGraph(CCoderGraph &info);
