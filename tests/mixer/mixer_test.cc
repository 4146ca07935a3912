// Runs of whole graphs of fake coders through the mixer.
#include <gtest/gtest.h>

#include <thread>

#include "mixer/graph_builder.h"
#include "mixer/mixer_harness.h"

namespace {

// Deterministic bytes that depend on position and seed, so streams with different seeds differ and
// a mixed-up stream shows in the output; a size of 0 gives an empty stream.
std::string Pattern(size_t size, int seed) {
  std::string s;
  for (size_t i = 0; i < size; i++)
    s.push_back((char)(i * 131 + seed * 7 + i / 97));
  return s;
}

CFakeScript Script(Byte key, std::vector<UInt32> reads = {4096}, std::vector<UInt32> writes = {4096}) {
  CFakeScript s;
  s.key = key;
  s.readSizes = std::move(reads);
  s.writeSizes = std::move(writes);
  return s;
}

// Runs once and compares all three parts of the outcome with the simulation of the same scripts.
void ExpectAsSimulated(MixerHarness &h, const std::vector<std::string> &inputs, bool useFirst) {
  const RunOutcome got = h.Run(inputs, useFirst);
  const RunOutcome want = h.Expected(inputs);
  EXPECT_EQ(got.result, want.result);
  EXPECT_EQ(got.output, want.output);
  EXPECT_EQ(got.dataAfterEnd, want.dataAfterEnd);
}

// Reads cycle through 7 and 300 bytes, so chunk boundaries fall at uneven places in the 5000
// bytes.
TEST(CoderMixer, OneCoderRunsOnTheCallingThreadWithoutWorkers) {
  MixerHarness h(MakeGraph({1}, {}, {0}, 0), {Script(0x5A, {7, 300})}, {false});
  CRef<CFakeRatioProgress> progress(new CFakeRatioProgress);
  const std::vector<std::string> in{Pattern(5000, 1)};
  const RunOutcome got = h.Run(in, false, progress);
  EXPECT_EQ(got.result, S_OK);
  EXPECT_EQ(got.output, h.Expected(in).output);
  // With one coder, that coder runs on the calling thread, no worker thread is created, and
  // progress is reported from the calling thread.
  EXPECT_EQ(h.Fake(0).codeThread, std::this_thread::get_id());
  EXPECT_FALSE(h.Mixer().GetGraphCoder(0).Thread.IsCreated());
  EXPECT_GT(progress->calls, 0);
  EXPECT_EQ(progress->thread, std::this_thread::get_id());
}

// Writes of 33 bytes from the filter and 777 bytes from the decoder do not line up with the reads
// of 100 and 1000 bytes on the other side of the bond.
TEST(CoderMixer, FilterRunsOnAWorkerBehindTheDecoderOnTheCallingThread) {
  MixerHarness h(FilterBehindDecoder(), {Script(0x11, {100}, {33}), Script(0x22, {1000}, {777})}, {true, false});
  CRef<CFakeRatioProgress> progress(new CFakeRatioProgress);
  const std::vector<std::string> in{Pattern(100000, 2)};
  const RunOutcome got = h.Run(in, false, progress);
  EXPECT_EQ(got.result, S_OK);
  EXPECT_EQ(got.output, h.Expected(in).output);
  // With useFirst false the main coder is the decoder, coder 1, so the filter, coder 0, runs on a
  // worker.
  EXPECT_EQ(h.Mixer().MainCoder(), 1u);
  EXPECT_EQ(h.Fake(1).codeThread, std::this_thread::get_id());
  EXPECT_NE(h.Fake(0).codeThread, std::this_thread::get_id());
  EXPECT_EQ(h.Fake(0).progressCalls, 0u);  // workers get no progress
  EXPECT_GT(progress->calls, 0);
  // XOR keeps the length, so the 100000 packed bytes give 100000 decoded bytes across bond 0.
  EXPECT_EQ(h.Mixer().GetBondTotal(0), in[0].size());
  // Sizes reach the coders as given.
  EXPECT_EQ(h.Fake(0).givenInSizes, (std::vector<UInt64>{in[0].size()}));
}

TEST(CoderMixer, MultiStreamCoderFedByThreeWorkersAndAPackedStream) {
  // Covers both reading orders of the four-stream coder.
  for (bool roundRobin : {false, true}) {
    CFakeScript bcj2 = Script(0x01, {10, 5000, 3});
    bcj2.roundRobin = roundRobin;
    MixerHarness h(Bcj2WithThreeDecoders(), {bcj2, Script(2, {64}), Script(3, {1}, {5}), Script(4)},
                   {false, false, false, false});
    // ExternalInputs {4, 5, 6, 3} send in[0] to coder 1, in[1] to coder 2, the empty in[2] to
    // coder 3, and in[3] straight into stream 3 of coder 0.
    const std::vector<std::string> in{Pattern(20000, 3), Pattern(3000, 4), Pattern(0, 5), Pattern(777, 6)};
    ExpectAsSimulated(h, in, false);
    EXPECT_EQ(h.Mixer().MainCoder(), 0u);
    for (UInt32 i = 1; i < 4; i++)
      EXPECT_NE(h.Fake(i).codeThread, std::this_thread::get_id());
  }
}

// Answering SetInputBufferSize or SetOutputBufferSize is scripted per fake; the decoder always
// answers and the filter only in the second pass.
TEST(CoderMixer, BondBuffersAre512KiBOnlyWhenBothSidesTakeThem) {
  for (bool filterTakes : {false, true}) {
    CFakeScript filter = Script(1), decoder = Script(2);
    filter.answersBufSize = filterTakes;
    decoder.answersBufSize = true;
    MixerHarness h(FilterBehindDecoder(), {filter, decoder}, {true, false});
    EXPECT_EQ(h.Run({Pattern(100, 7)}, false).result, S_OK);
    // A size is recorded only when both ends of the bond take one: input stream 0 of the filter
    // and output 0 of the decoder, each set to 0x80000.
    const std::vector<std::pair<UInt32, UInt32>> expected =
        filterTakes ? std::vector<std::pair<UInt32, UInt32>>{{0, 0x80000}} : std::vector<std::pair<UInt32, UInt32>>{};
    EXPECT_EQ(h.Fake(0).inBufferSizes, expected);
    EXPECT_EQ(h.Fake(1).outBufferSizes, expected);
    EXPECT_TRUE(h.Fake(0).outBufferSizes.empty());  // the folder output is not a bond
  }
}

TEST(CoderMixer, CoderLeavingPackedInputWithFinishReportsDataAfterEnd) {
  for (bool finish : {false, true}) {
    // A single-stream coder (asked through IInSizeReport) ...
    CFakeScript decoder = Script(2, {100});
    // The quiet stop leaves 500 packed bytes unread; with finish they are reported as data after
    // the end, without finish they are not.
    decoder.stopAfter = 2500;  // of 3000 packed bytes; result S_OK
    MixerHarness one(MakeGraph({1}, {}, {0}, 0), {decoder}, {false});
    one.finish = finish;
    RunOutcome got = one.Run({Pattern(3000, 8)}, false);
    EXPECT_EQ(got.result, S_OK);
    EXPECT_EQ(got.dataAfterEnd, finish);

    // ... and a multi-stream one (IInSizeReport2) leaving its packed stream.
    CFakeScript bcj2 = Script(1, {100});
    // Stream 3 of BCJ2 is the packed stream in[3], 400 bytes long, of which only 10 are read.
    bcj2.stopStream = 3;
    bcj2.stopAfter = 10;
    MixerHarness multi(Bcj2WithThreeDecoders(), {bcj2, Script(2), Script(3), Script(4)},
                       {false, false, false, false});
    multi.finish = finish;
    const std::vector<std::string> in{Pattern(100, 1), Pattern(200, 2), Pattern(300, 3), Pattern(400, 4)};
    got = multi.Run(in, false);
    EXPECT_EQ(got.result, S_OK);
    EXPECT_EQ(got.dataAfterEnd, finish);
    EXPECT_EQ(got.output, multi.Expected(in).output);
  }
}

// The filter stops quietly after 1000 of 50000 decoded bytes; the decoder writing into the bond is
// cut off, which still counts as success, and the bond has carried exactly 1000 bytes.
TEST(CoderMixer, ReaderStoppingEarlyCutsItsWriterWithoutFailure) {
  CFakeScript filter = Script(1, {10});
  filter.stopAfter = 1000;
  MixerHarness h(FilterBehindDecoder(), {filter, Script(2, {100}, {300})}, {true, false});
  const std::vector<std::string> in{Pattern(50000, 9)};
  ExpectAsSimulated(h, in, false);
  EXPECT_EQ(h.Mixer().GetBondTotal(0), 1000u);
}

TEST(CoderMixer, AbortFromProgressWinsOverTheDataErrorItProvokes) {
  MixerHarness h(FilterBehindDecoder(), {Script(1, {100}), Script(2, {100})}, {true, false});
  CRef<CFakeRatioProgress> progress(new CFakeRatioProgress);
  // Every progress report returns E_ABORT; the filter then gets short data and reports S_FALSE,
  // yet the merged result stays E_ABORT.
  progress->result = E_ABORT;
  const RunOutcome got = h.Run({Pattern(3000, 10)}, false, progress);
  EXPECT_EQ(got.result, E_ABORT);
}

TEST(CoderMixer, ExceptionFromACoderCountsAsFailureOnEitherThread) {
  for (UInt32 thrower : {0u, 1u}) {
    CFakeScript scripts[2] = {Script(1, {100}), Script(2, {100})};
    scripts[thrower].stopAfter = 500;
    scripts[thrower].throwAtStop = true;
    MixerHarness h(FilterBehindDecoder(), {scripts[0], scripts[1]}, {true, false});
    // The other coder sees short data (S_FALSE) or a cut (success); the
    // merge ranks S_FALSE over E_FAIL.
    const RunOutcome got = h.Run({Pattern(3000, 11)}, false);
    // Thrower 1 is the decoder on the calling thread, which leaves the filter S_FALSE; thrower 0
    // is the filter on a worker, which leaves the decoder cut off.
    EXPECT_EQ(got.result, thrower == 1 ? S_FALSE : E_FAIL) << thrower;
  }
}

TEST(CoderMixer, ReusedAcrossRunsAndMainCoderChanges) {
  MixerHarness h(TwoFiltersBehindDecoder(), {Script(1, {3}), Script(2, {50}, {7}), Script(3, {999})},
                 {true, true, false});
  // Input lengths grow as 0, 1234, 2468, and so on; every third run (0, 3, 6, 9) asks for the
  // first coder as main, so the main coder switches between 0 and 2 from run to run.
  for (int run = 0; run < 12; run++) {
    const std::vector<std::string> in{Pattern((size_t)run * 1234, run)};
    ExpectAsSimulated(h, in, run % 3 == 0);
    EXPECT_EQ(h.Mixer().MainCoder(), run % 3 == 0 ? 0u : 2u);
    // Bond 1 carries coder 2's output into coder 1, the same length as the packed input.
    EXPECT_EQ(h.Mixer().GetBondTotal(1), in[0].size());
  }
}

TEST(CoderMixer, RunWithoutResetPipesAfterAnEarlyStopStillWorks) {
  // The first run ends with the reader gone early; the second run must not
  // see that stale state even without ResetPipes in between.
  CFakeScript filter = Script(1, {10});
  filter.stopAfter = 100;
  MixerHarness h(FilterBehindDecoder(), {filter, Script(2, {100}, {300})}, {true, false});
  ASSERT_EQ(h.Run({Pattern(5000, 12)}, false).result, S_OK);

  CCoderMixer &mixer = h.Mixer();
  auto *fake0 = &h.Fake(0);
  // The fake is changed in place through the mixer's own pointer, so this run reads everything.
  fake0->script.stopAfter = kNever;
  const UInt64 size = 5000, out = 5000;
  const UInt64 *sizes[1] = {&size};
  // The harness is bypassed, so the sizes are set by hand: 5000 bytes in and out, finish off.
  mixer.SetCoderSizes(0, &out, sizes, false);
  mixer.SetCoderSizes(1, &out, sizes, false);
  CRef<IByteReader> reader(new CFakeReader(Pattern(5000, 13), {}));
  CRef<CFakeWriter> sink(new CFakeWriter);
  IByteReader *in = reader.Get();
  IByteWriter *outStream = sink.Get();
  // Starts true so that the check below proves Code clears it.
  bool dataAfterEnd = true;
  EXPECT_EQ(mixer.Code(&in, &outStream, nullptr, &dataAfterEnd), S_OK);
  EXPECT_EQ(sink->bytes.size(), 5000u);
  EXPECT_FALSE(dataAfterEnd);
}

}  // namespace
