/*
 * Checks that a coder graph is a tree. CheckGraph gives each coder a contiguous range of global
 * stream numbers, requires one more coder than bonds and a stream total equal to external inputs
 * plus bonds, then walks from OutputCoder through the bonds with Visit and rejects the graph if
 * any coder stays unreached. The Find helpers are linear scans that return the first match.
 */
#include "compress/mixer/coder_graph.h"

int CCoderGraph::FindExternalInput(UInt32 stream) const {
  for (UInt32 i = 0; i < ExternalInputs.Size(); i++)
    if (ExternalInputs[i] == stream)
      return (int)i;
  return -1;
}

int CCoderGraph::FindBondForStream(UInt32 stream) const {
  for (UInt32 i = 0; i < Bonds.Size(); i++)
    if (Bonds[i].InStreamNo == stream)
      return (int)i;
  return -1;
}

namespace {

// Recursion depth is at most the number of coders: each is entered once.
bool Visit(const CCoderGraph &info, CGrowVector<bool> &visited, UInt32 coder) {
  // Reaching a coder a second time fails, which rejects cycles as well as a coder whose output
  // feeds two streams.
  if (coder >= info.Coders.Size() || visited[coder])
    return false;
  visited[coder] = true;
  const UInt32 first = info.FirstStreamOfCoder[coder];
  for (UInt32 i = 0; i < info.Coders[coder]; i++) {
    const UInt32 stream = first + i;
    // An external input ends this branch of the walk.
    if (info.FindExternalInput(stream) >= 0)
      continue;
    const int bond = info.FindBondForStream(stream);
    // A stream that is neither external nor bonded, or a failing subtree, rejects the whole graph.
    if (bond < 0 || !Visit(info, visited, info.Bonds[(UInt32)bond].SourceCoder))
      return false;
  }
  return true;
}

}  // namespace

bool CheckGraph(CCoderGraph &info) {
  info.FirstStreamOfCoder.Clear();
  info.CoderOfStream.Clear();
  const UInt32 numCoders = info.Coders.Size();
  // A tree of n coders has exactly n - 1 bonds.
  if (numCoders == 0 || numCoders != info.Bonds.Size() + 1)
    return false;

  // 64-bit total: stream counts come from archive headers.
  UInt64 total = 0;
  for (UInt32 c = 0; c < numCoders; c++) {
    info.FirstStreamOfCoder.Add((UInt32)total);
    // Checked in 64 bits before each coder's streams are added, so oversized counts from headers
    // are rejected without overflow.
    if (total + info.Coders[c] > (UInt64)info.ExternalInputs.Size() + info.Bonds.Size())
      return false;
    for (UInt32 i = 0; i < info.Coders[c]; i++)
      info.CoderOfStream.Add(c);
    total += info.Coders[c];
  }
  if (total != (UInt64)info.ExternalInputs.Size() + info.Bonds.Size())
    return false;

  CGrowVector<bool> visited;
  visited.Resize(numCoders);
  if (!Visit(info, visited, info.OutputCoder))
    return false;
  // Every coder must feed, directly or through others, into OutputCoder.
  for (UInt32 c = 0; c < numCoders; c++)
    if (!visited[c])
      return false;
  return true;
}
