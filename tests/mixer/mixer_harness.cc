/*
 * Runs a graph of CFakeCoders through a CCoderMixer and predicts the outcome by replaying the same
 * scripts over whole strings. Simulate works from a coder back towards the packed inputs through
 * StreamData: each stream is either a caller input or the simulated output of the coder bonded to
 * it. Run resets the pipes, hands every coder its full sizes, runs the mixer and checks that no
 * stream object is still held. Expected merges the simulated results of all coders and derives the
 * output and the data-after-end flag from those results.
 */
#include "mixer/mixer_harness.h"

#include <gtest/gtest.h>

#include "compress/mixer/result_merge.h"

// The fakes are kept as raw pointers for inspection; the mixer's coder entries keep them alive.
// Coder i gets script i and filter flag i.
MixerHarness::MixerHarness(const CCoderGraph &graph, std::vector<CFakeScript> scripts, std::vector<bool> filters)
    : _graph(graph), _scripts(std::move(scripts)), _mixer(new CCoderMixer) {
  EXPECT_TRUE(CheckGraph(_graph));
  EXPECT_EQ(_mixer->SetGraph(_graph), S_OK);
  for (UInt32 i = 0; i < _graph.Coders.Size(); i++) {
    auto *fake = new CFakeCoder(_graph.Coders[i], _scripts[i]);
    _fakes.push_back(fake);
    CNewCoder c;
    c.StreamCount = _graph.Coders[i];
    if (c.StreamCount == 1)
      c.Coder = fake;
    else
      c.MultiCoder = fake;
    c.IsInPlaceFilter = filters[i];
    _mixer->AddGraphCoder(c);
  }
}

std::string MixerHarness::StreamData(UInt32 stream, const std::vector<std::string> &inputs, bool withStops) const {
  const int external = _graph.FindExternalInput(stream);
  // ExternalInputs lists the packed streams in the order of `inputs`, so an external stream's
  // index is also its index in `inputs`.
  if (external >= 0)
    return inputs[(UInt32)external];
  // The graph passed CheckGraph, so a stream that is not external has a bond.
  const UInt32 source = _graph.Bonds[(UInt32)_graph.FindBondForStream(stream)].SourceCoder;
  return Simulate(source, inputs, withStops).output;
}

// Mirrors CFakeCoder::Run in terms of whole streams.
MixerHarness::Sim MixerHarness::Simulate(UInt32 coder, const std::vector<std::string> &inputs,
                                         bool withStops) const {
  const CFakeScript &script = _scripts[coder];
  const UInt32 n = _graph.Coders[coder];
  std::vector<std::string> data;
  for (UInt32 i = 0; i < n; i++)
    data.push_back(StreamData(_graph.FirstStreamOfCoder[coder] + i, inputs, withStops));
  std::vector<UInt64> full;
  // Lengths without any stops, used to spot an input that an upstream stop left short.
  if (withStops)
    for (UInt32 i = 0; i < n; i++)
      full.push_back(StreamData(_graph.FirstStreamOfCoder[coder] + i, inputs, false).size());

  // The fake's effect on a stream: XOR every byte with the key after cutting the stream to
  // `length` bytes.
  auto transform = [&](const std::string &s, size_t length) {
    std::string t = s.substr(0, length);
    for (char &ch : t)
      ch = (char)(ch ^ script.key);
    return t;
  };
  Sim sim;
  sim.consumed.assign(n, 0);
  // A stop happens only if the stop stream carries at least stopAfter bytes. If an upstream stop
  // shortened that stream below the limit, for example to 2000 bytes with stopAfter 2500, the
  // coder reads it all and does not stop.
  const bool stops = withStops && script.stopAfter != kNever && script.stopStream < n &&
                     data[script.stopStream].size() >= script.stopAfter;
  // A throw counts as E_FAIL, which the exception test in mixer_test.cc expects.
  const HRESULT stopResult = script.throwAtStop ? E_FAIL : script.stopResult;
  if (stops) {
    sim.result = stopResult;
    // Sequential mode has already written every earlier input in full, plus stopAfter bytes of the
    // stop stream.
    if (!script.roundRobin) {
      for (UInt32 i = 0; i < script.stopStream; i++) {
        sim.output += transform(data[i], data[i].size());
        sim.consumed[i] = data[i].size();
      }
      sim.output += transform(data[script.stopStream], script.stopAfter);
    }
    // Round robin writes nothing before the end; how far the other inputs
    // got is a matter of timing.
    sim.consumed[script.stopStream] = script.stopAfter;
    return sim;
  }
  for (UInt32 i = 0; i < n; i++) {
    sim.output += transform(data[i], data[i].size());
    sim.consumed[i] = data[i].size();
    // An upstream stop left this input shorter than the full size that SetFullSizes announced; the
    // simulation scores that as S_FALSE.
    if (withStops && data[i].size() < full[i])
      sim.result = S_FALSE;
  }
  return sim;
}

// Sizes come from the run without stops: each input stream its full length and each coder the
// length of its full output.
void MixerHarness::SetFullSizes(const std::vector<std::string> &inputs) {
  for (UInt32 c = 0; c < _graph.Coders.Size(); c++) {
    std::vector<UInt64> sizes;
    std::vector<const UInt64 *> given;
    for (UInt32 i = 0; i < _graph.Coders[c]; i++)
      sizes.push_back(StreamData(_graph.FirstStreamOfCoder[c] + i, inputs, false).size());
    // The pointers are taken only after `sizes` is complete, since a push_back that reallocates
    // would leave earlier pointers dangling.
    for (UInt32 i = 0; i < _graph.Coders[c]; i++)
      given.push_back(&sizes[i]);
    const UInt64 out = Simulate(c, inputs, false).output.size();
    _mixer->SetCoderSizes(c, &out, given.data(), finish);
  }
}

RunOutcome MixerHarness::Run(const std::vector<std::string> &inputs, bool useFirst, IRatioProgress *progress,
                             std::vector<UInt32> readerChunks) {
  RunOutcome outcome;
  EXPECT_EQ(_mixer->ResetPipes(), S_OK);
  // Sizes and the choice of main coder are set on every run, so that one harness can be reused
  // with other inputs and with either choice.
  SetFullSizes(inputs);
  _mixer->ChooseMainCoder(useFirst);
  std::vector<CRef<IByteReader>> readers;
  std::vector<IByteReader *> readerPtrs;
  for (const std::string &in : inputs) {
    readers.emplace_back(new CFakeReader(in, readerChunks));
    // Reader i serves inputs[i], the packed stream at ExternalInputs[i]; the CRefs keep the
    // readers alive so that their reference counts can be checked after Code.
    readerPtrs.push_back(readers.back().Get());
  }
  CRef<CFakeWriter> sink(new CFakeWriter);
  IByteWriter *sinkPtr = sink.Get();
  outcome.result = _mixer->Code(readerPtrs.data(), &sinkPtr, progress, &outcome.dataAfterEnd);
  outcome.output = sink->bytes;
  // Every stream slot was given back: the caller's objects are ours alone.
  for (auto &r : readers)
    EXPECT_EQ(static_cast<CFakeReader *>(r.Get())->RefCount(), 1u);
  EXPECT_EQ(sink->RefCount(), 1u);
  return outcome;
}

RunOutcome MixerHarness::Expected(const std::vector<std::string> &inputs) const {
  RunOutcome expected;
  std::vector<HRESULT> results;
  for (UInt32 c = 0; c < _graph.Coders.Size(); c++)
    results.push_back(Simulate(c, inputs, true).result);
  // The mixer's result should equal the merge of each coder's own result.
  expected.result = MergeCoderResults(results.data(), (UInt32)results.size());
  expected.output = Simulate(_graph.OutputCoder, inputs, true).output;
  // Data after the end is reported only with finish set and an S_OK merged result, and only if
  // some coder left part of some input unread, for example a decoder that stops after 2500 of 3000
  // packed bytes.
  if (expected.result == S_OK && finish) {
    for (UInt32 c = 0; c < _graph.Coders.Size(); c++) {
      const Sim sim = Simulate(c, inputs, true);
      for (UInt32 i = 0; i < _graph.Coders[c]; i++) {
        const UInt64 full = StreamData(_graph.FirstStreamOfCoder[c] + i, inputs, false).size();
        if (sim.consumed[i] < full)
          expected.dataAfterEnd = true;
      }
    }
  }
  return expected;
}
