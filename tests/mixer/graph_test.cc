// The graph check, the choice of the main coder and the pack-size rule.
#include <gtest/gtest.h>

#include <vector>

#include "compress/mixer/coder_mixer.h"
#include "mixer/fake_coder.h"
#include "mixer/graph_builder.h"

namespace {

// One row of the table below: a graph built with MakeGraph and whether CheckGraph must accept it;
// the name is printed with any failed expectation.
struct GraphCase {
  const char *name;
  CCoderGraph graph;
  bool accepted;
};

TEST(CheckGraph, AcceptsTreesAndRejectsTheRest) {
  // Rejected shapes each break one thing. In "stream total off" the coders own 2 + 1 = 3 streams
  // while one bond and one packed stream cover only two. In "bond back to the coder itself" coder
  // 0 feeds its own stream 0. In "unreachable coder" coder 1 is never a source. "huge stream
  // count" gives a single coder 0xFFFFFFFF streams with only one packed stream.
  const GraphCase cases[] = {
      {"one coder", MakeGraph({1}, {}, {0}, 0), true},
      {"filter behind decoder", FilterBehindDecoder(), true},
      {"bcj2 with three decoders", Bcj2WithThreeDecoders(), true},
      {"two filters", TwoFiltersBehindDecoder(), true},
      {"no coders", MakeGraph({}, {}, {}, 0), false},
      {"two coders, no bond", MakeGraph({1, 1}, {}, {0, 1}, 0), false},
      {"stream total off", MakeGraph({2, 1}, {{0, 1}}, {1}, 0), false},
      {"bond back to the coder itself", MakeGraph({2, 1}, {{0, 0}}, {1, 2}, 0), false},
      {"one coder feeding two streams", MakeGraph({2, 1, 1}, {{0, 1}, {1, 1}}, {2, 3}, 0), false},
      {"unreachable coder", MakeGraph({1, 1}, {{1, 0}}, {0}, 0), false},
      {"output coder out of range", MakeGraph({1, 1}, {{0, 1}}, {1}, 2), false},
      {"stream neither packed nor bonded", MakeGraph({2, 1}, {{0, 1}}, {2, 2}, 0), false},
      {"bond source out of range", MakeGraph({1, 1}, {{0, 5}}, {1}, 0), false},
      {"huge stream count", MakeGraph({0xFFFFFFFF}, {}, {0}, 0), false},
  };
  for (const GraphCase &c : cases) {
    // CheckGraph writes the derived stream maps into the graph it is given, so each case is
    // checked on a copy of the const table entry.
    CCoderGraph g = c.graph;
    EXPECT_EQ(CheckGraph(g), c.accepted) << c.name;
  }
}

// For coders of {4, 1, 1, 1} streams the first stream of each coder is the running sum 0, 0+4,
// 4+1, 5+1 = {0, 4, 5, 6}, and streams 0 to 3 belong to coder 0 while streams 4, 5 and 6 belong to
// coders 1, 2 and 3.
TEST(CheckGraph, DerivesStreamMaps) {
  CCoderGraph g = Bcj2WithThreeDecoders();
  ASSERT_TRUE(CheckGraph(g));
  // Copied into std::vector so that EXPECT_EQ can compare the maps and print them when they
  // differ.
  const std::vector<UInt32> first(g.FirstStreamOfCoder.begin(), g.FirstStreamOfCoder.end());
  const std::vector<UInt32> owner(g.CoderOfStream.begin(), g.CoderOfStream.end());
  EXPECT_EQ(first, (std::vector<UInt32>{0, 4, 5, 6}));
  EXPECT_EQ(owner, (std::vector<UInt32>{0, 0, 0, 0, 1, 2, 3}));
}

// A mixer with fake coders; `filters` marks the in-place filters.
CRef<CCoderMixer> MixerFor(CCoderGraph graph, std::vector<bool> filters) {
  // Builds a mixer of fakes with default scripts, putting one-stream coders in Coder and
  // multi-stream coders in MultiCoder; `filters` needs one entry per coder.
  CRef<CCoderMixer> mixer(new CCoderMixer);
  // The result is ignored so that a test can also hand the mixer a graph CheckGraph refuses, as
  // the inconsistent-graph test below does.
  CheckGraph(graph);
  EXPECT_EQ(mixer->SetGraph(graph), S_OK);
  for (UInt32 i = 0; i < graph.Coders.Size(); i++) {
    CNewCoder c;
    c.StreamCount = graph.Coders[i];
    if (c.StreamCount == 1)
      c.Coder = new CFakeCoder(1, {});
    else
      c.MultiCoder = new CFakeCoder(c.StreamCount, {});
    c.IsInPlaceFilter = filters[i];
    mixer->AddGraphCoder(c);
  }
  return mixer;
}

// The main coder expected after ChooseMainCoder(false) and after ChooseMainCoder(true), and the
// expected HasTruePackSizes answer for each coder.
struct MainCoderCase {
  const char *name;
  CCoderGraph graph;
  std::vector<bool> filters;
  UInt32 mainWithoutFirst, mainWithFirst;
  std::vector<bool> truePackSizes;  // per coder
};

// In every row here ChooseMainCoder(true) gives coder 0, the output coder. ChooseMainCoder(false)
// gives the first coder under the chain of coders marked as filters: coder 2 below two filters,
// coder 1 when BCJ2 sits under a filter, and coder 0 when the output coder is not marked as a
// filter.
TEST(CoderMixer, ChoosesMainCoderAndTellsTruePackSizes) {
  const MainCoderCase cases[] = {
      {"decoder alone", MakeGraph({1}, {}, {0}, 0), {false}, 0, 0, {true}},
      {"filter alone", MakeGraph({1}, {}, {0}, 0), {true}, 0, 0, {true}},
      {"filter behind decoder", FilterBehindDecoder(), {true, false}, 1, 0, {false, true}},
      {"two filters behind decoder", TwoFiltersBehindDecoder(), {true, true, false}, 2, 0, {false, false, true}},
      {"bcj2 is the output", Bcj2WithThreeDecoders(), {false, false, false, false}, 0, 0,
       {false, true, true, true}},
      {"filter behind bcj2", MakeGraph({1, 4, 1}, {{0, 1}, {1, 2}}, {2, 3, 4, 5}, 0), {true, false, false}, 1, 0,
       {false, false, true}},
      {"decoder behind filter on packed data", FilterBehindDecoder(), {false, true}, 0, 0, {true, true}},
  };
  for (const MainCoderCase &c : cases) {
    CRef<CCoderMixer> mixer = MixerFor(c.graph, c.filters);
    mixer->ChooseMainCoder(false);
    EXPECT_EQ(mixer->MainCoder(), c.mainWithoutFirst) << c.name;
    mixer->ChooseMainCoder(true);
    EXPECT_EQ(mixer->MainCoder(), c.mainWithFirst) << c.name;
    for (UInt32 i = 0; i < c.truePackSizes.size(); i++)
      EXPECT_EQ(mixer->HasTruePackSizes(i), c.truePackSizes[i]) << c.name << " coder " << i;
  }
}

// Bond {5, 1} names stream 5 of a graph that has only streams 0 and 1, so stream 0 is left with
// neither a bond nor a packed stream.
TEST(CoderMixer, InconsistentGraphThrowsTheGraphException) {
  // Stream 0 has no source: CheckGraph would refuse it.
  CRef<CCoderMixer> mixer = MixerFor(MakeGraph({1, 1}, {{5, 1}}, {1}, 0), {true, false});
  EXPECT_THROW(
      {
        try {
          mixer->ChooseMainCoder(false);
        } catch (int e) {
          EXPECT_EQ(e, 20150213);
          throw;
        }
      },
      int);
  // HasTruePackSizes throws the same kind of exception on this graph.
  EXPECT_THROW(mixer->HasTruePackSizes(0), int);
}

}  // namespace
