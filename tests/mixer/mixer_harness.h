// Runs a graph of fake coders through a CCoderMixer, and computes what such
// a run must give from the fakes' scripts alone (the fakes do not depend on
// timing, so the expectation is exact).
#pragma once

#include <string>
#include <vector>

#include "compress/mixer/coder_mixer.h"
#include "mixer/fake_coder.h"

struct RunOutcome {
  HRESULT result = E_FAIL;
  std::string output;
  bool dataAfterEnd = false;
};

class MixerHarness {
 public:
  // `graph` must pass CheckGraph; one script and one filter flag per coder.
  MixerHarness(const CCoderGraph &graph, std::vector<CFakeScript> scripts, std::vector<bool> filters);

  // Run gives every coder sizes: each packed-side stream its full length
  // (what it carries when nothing fails), outputs likewise; and `finish`.
  bool finish = false;
  RunOutcome Run(const std::vector<std::string> &inputs, bool useFirst, IRatioProgress *progress = nullptr,
                 std::vector<UInt32> readerChunks = {});
  // What Run must return.
  RunOutcome Expected(const std::vector<std::string> &inputs) const;

  CFakeCoder &Fake(UInt32 i) { return *_fakes[i]; }
  CCoderMixer &Mixer() { return *_mixer; }
  const CCoderGraph &Graph() const { return _graph; }

 private:
  struct Sim {
    std::string output;
    HRESULT result = S_OK;
    std::vector<UInt64> consumed;
  };
  Sim Simulate(UInt32 coder, const std::vector<std::string> &inputs, bool withStops) const;
  void SetFullSizes(const std::vector<std::string> &inputs);
  std::string StreamData(UInt32 stream, const std::vector<std::string> &inputs, bool withStops) const;

  CCoderGraph _graph;
  std::vector<CFakeScript> _scripts;
  std::vector<CFakeCoder *> _fakes;  // kept alive by the mixer
  CRef<CCoderMixer> _mixer;
};
