// Hundreds of runs over random small graphs of fake coders with random
// read and write sizes and random early stops and failures. Each run must
// end (no deadlock) with exactly the result, output and data-after-end flag
// that the coders' scripts imply; under ThreadSanitizer it also checks that
// the pipes' events order every shared access.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "mixer/mixer_harness.h"

namespace {

constexpr int kGraphs = 200;
constexpr int kRunsPerGraph = 3;
// Far above what the runs need; only a deadlock reaches it.
constexpr auto kDeadlockLimit = std::chrono::minutes(5);

class Watchdog {
 public:
  Watchdog()
      : _thread([this] {
          std::unique_lock<std::mutex> lock(_mutex);
          if (!_done.wait_for(lock, kDeadlockLimit, [this] { return _finished; })) {
            std::fprintf(stderr, "mixer stress test: no progress, deadlock suspected\n");
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(_mutex);
      _finished = true;
    }
    _done.notify_one();
    _thread.join();
  }

 private:
  std::mutex _mutex;
  std::condition_variable _done;
  bool _finished = false;
  std::thread _thread;
};

struct RandomGraph {
  CCoderGraph graph;
  std::vector<CFakeScript> scripts;
  std::vector<bool> filters;
  std::vector<size_t> inputLengths;  // per external input, in packed-stream order
};

RandomGraph MakeRandomGraph(std::mt19937 &rng) {
  auto below = [&](UInt32 n) { return (UInt32)(rng() % n); };
  // A random tree: node 0 is the output; each stream is fed by a new coder
  // while the budget lasts, or is a packed stream.
  struct Node {
    UInt32 streams;
    std::vector<int> feeders;  // coder node per stream, -1 for packed
  };
  const UInt32 budget = 1 + below(5);
  std::vector<Node> nodes(1);
  for (size_t n = 0; n < nodes.size(); n++) {
    nodes[n].streams = below(10) < 7 ? 1 : 2 + below(3);
    for (UInt32 s = 0; s < nodes[n].streams; s++) {
      if (nodes.size() < budget && below(2) == 0) {
        nodes[n].feeders.push_back((int)nodes.size());
        nodes.push_back(Node{});
      } else {
        nodes[n].feeders.push_back(-1);
      }
    }
  }
  // Coder numbers are a random permutation of the nodes.
  const UInt32 count = (UInt32)nodes.size();
  std::vector<UInt32> coderOf(count);
  for (UInt32 i = 0; i < count; i++)
    coderOf[i] = i;
  std::shuffle(coderOf.begin(), coderOf.end(), rng);
  std::vector<UInt32> nodeOf(count);
  for (UInt32 i = 0; i < count; i++)
    nodeOf[coderOf[i]] = i;

  RandomGraph r;
  std::vector<UInt32> first(count);
  UInt32 total = 0;
  for (UInt32 c = 0; c < count; c++) {
    first[c] = total;
    r.graph.Coders.Add(nodes[nodeOf[c]].streams);
    total += nodes[nodeOf[c]].streams;
  }
  std::vector<CGraphBond> bonds;
  std::vector<UInt32> externals;
  for (UInt32 c = 0; c < count; c++)
    for (UInt32 s = 0; s < nodes[nodeOf[c]].streams; s++) {
      const int feeder = nodes[nodeOf[c]].feeders[s];
      if (feeder < 0)
        externals.push_back(first[c] + s);
      else
        bonds.push_back(CGraphBond{first[c] + s, coderOf[(UInt32)feeder]});
    }
  std::shuffle(bonds.begin(), bonds.end(), rng);
  std::shuffle(externals.begin(), externals.end(), rng);
  for (const CGraphBond &b : bonds)
    r.graph.Bonds.Add(b);
  for (UInt32 e : externals)
    r.graph.ExternalInputs.Add(e);
  r.graph.OutputCoder = coderOf[0];
  for (size_t i = 0; i < externals.size(); i++)
    r.inputLengths.push_back(below(4) == 0 ? below(3) : below(4000));

  // Full length of every stream: the fakes keep lengths.
  std::function<size_t(UInt32)> coderLength;
  std::function<size_t(UInt32)> streamLength = [&](UInt32 stream) -> size_t {
    for (size_t i = 0; i < externals.size(); i++)
      if (externals[i] == stream)
        return r.inputLengths[i];
    for (const CGraphBond &b : bonds)
      if (b.InStreamNo == stream)
        return coderLength(b.SourceCoder);
    return 0;
  };
  coderLength = [&](UInt32 c) {
    size_t sum = 0;
    for (UInt32 s = 0; s < r.graph.Coders[c]; s++)
      sum += streamLength(first[c] + s);
    return sum;
  };

  const HRESULT kStops[] = {S_OK, S_FALSE, E_FAIL, E_ABORT, E_OUTOFMEMORY, E_NOTIMPL, (HRESULT)0x80070019};
  for (UInt32 c = 0; c < count; c++) {
    CFakeScript s;
    s.key = (Byte)rng();
    for (UInt32 i = 0, n = 1 + below(3); i < n; i++)
      s.readSizes.push_back(1 + below(700));
    for (UInt32 i = 0, n = 1 + below(3); i < n; i++)
      s.writeSizes.push_back(1 + below(700));
    s.readSizes.erase(s.readSizes.begin());  // drop the default
    s.writeSizes.erase(s.writeSizes.begin());
    s.roundRobin = r.graph.Coders[c] > 1 && below(2) == 0;
    s.answersBufSize = below(2) == 0;
    if (below(5) == 0) {
      s.stopStream = below(r.graph.Coders[c]);
      const size_t length = streamLength(first[c] + s.stopStream);
      const UInt32 kind = below(8);
      if (kind == 7) {
        s.throwAtStop = true;
        s.stopAfter = below((UInt32)length + 1);
      } else {
        s.stopResult = kStops[kind];
        // A quiet stop leaves input unread, so the data-after-end check
        // does not depend on how far the other inputs got.
        if (s.stopResult != S_OK)
          s.stopAfter = below((UInt32)length + 1);
        else if (length != 0)
          s.stopAfter = below((UInt32)length);
      }
    }
    r.scripts.push_back(s);
    r.filters.push_back(r.graph.Coders[c] == 1 && below(2) == 0);
  }
  return r;
}

TEST(CoderMixerStress, RandomGraphsSizesAndFailures) {
  Watchdog watchdog;
  std::mt19937 rng(20240611);
  int failures = 0, dataAfterEnd = 0;
  for (int g = 0; g < kGraphs; g++) {
    RandomGraph r = MakeRandomGraph(rng);
    MixerHarness h(r.graph, r.scripts, r.filters);
    h.finish = rng() % 2 == 0;
    for (int run = 0; run < kRunsPerGraph; run++) {
      SCOPED_TRACE(testing::Message() << "graph " << g << " run " << run);
      std::vector<std::string> inputs;
      for (size_t length : r.inputLengths) {
        std::string data(length, '\0');
        for (char &ch : data)
          ch = (char)rng();
        inputs.push_back(data);
      }
      std::vector<UInt32> chunks{1 + (UInt32)(rng() % 1000), 1 + (UInt32)(rng() % 50)};
      const RunOutcome got = h.Run(inputs, rng() % 2 == 0, nullptr, chunks);
      const RunOutcome want = h.Expected(inputs);
      ASSERT_EQ(got.result, want.result);
      ASSERT_EQ(got.output, want.output);
      ASSERT_EQ(got.dataAfterEnd, want.dataAfterEnd);
      failures += got.result != S_OK;
      dataAfterEnd += got.dataAfterEnd;
    }
  }
  // The mix must actually exercise the failure paths.
  EXPECT_GT(failures, kGraphs / 10);
  EXPECT_GT(dataAfterEnd, 0);
}

}  // namespace
