// Every single-byte change and every truncation of small archives of our
// own writer, opened and extracted through the 7z handler. A damaged
// archive may be refused or may fail item by item; it may never crash,
// hang, write more than an item's declared size or pass damaged data as
// OK. QF_ROBUST_LONG=1 selects the long form: archives about twenty times
// bigger and more change patterns (minutes rather than seconds).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "robustness/damage_run.h"
#include "robustness/watchdog.h"

namespace {

using namespace NRobust;

bool LongForm() {
  const char *v = std::getenv("QF_ROBUST_LONG");
  return v && std::strcmp(v, "1") == 0;
}

// A change applied to one byte.
struct CBytePattern {
  const char *Name;
  std::function<Byte(Byte)> Apply;
};

std::vector<CBytePattern> Patterns() {
  std::vector<CBytePattern> p = {
      {"xor FF", [](Byte b) { return (Byte)(b ^ 0xFF); }},
      {"xor 01", [](Byte b) { return (Byte)(b ^ 0x01); }},  // smallest change of a size or count
  };
  if (LongForm()) {
    p.push_back({"xor 80", [](Byte b) { return (Byte)(b ^ 0x80); }});  // NUMBER length bits
    p.push_back({"xor 10", [](Byte b) { return (Byte)(b ^ 0x10); }});
    p.push_back({"set 00", [](Byte) { return (Byte)0x00; }});
    p.push_back({"set FF", [](Byte) { return (Byte)0xFF; }});
  }
  return p;
}

struct CTally {
  unsigned Runs = 0, NotOpened = 0, AllOk = 0, ItemErrors = 0, Faults = 0;
  void Count(const CRunVerdict &v) {
    Runs++;
    if (!v.Fault.empty())
      Faults++;
    else if (v.Outcome == EOutcome::kNotOpened)
      NotOpened++;
    else if (v.Outcome == EOutcome::kAllItemsOk)
      AllOk++;
    else
      ItemErrors++;
  }
  void Print(const std::string &archive, const char *kind) const {
    std::printf("[robust] %-18s %-10s runs %6u  refused %6u  all OK %6u  item errors %6u  faults %u\n",
                archive.c_str(), kind, Runs, NotOpened, AllOk, ItemErrors, Faults);
  }
};

class DamagedArchive : public ::testing::TestWithParam<size_t> {
 protected:
  static void SetUpTestSuite() { Samples() = MakeSampleArchives(LongForm()); }
  static std::vector<CSampleArchive> &Samples() {
    static std::vector<CSampleArchive> samples;
    return samples;
  }
  const CSampleArchive &Sample() const { return Samples().at(GetParam()); }

  // Runs one damaged form; a fault fails the test with the change that
  // caused it (at most a few reported per test so one fault cannot flood
  // the log).
  void Run(const std::vector<Byte> &bytes, const std::string &what, CTally &tally) {
    _watchdog.Arm(Sample().Name + ", " + what);
    const CRunVerdict v = RunDamaged(Sample(), bytes);
    _watchdog.Disarm();
    tally.Count(v);
    if (!v.Fault.empty() && tally.Faults <= 5)
      ADD_FAILURE() << Sample().Name << ", " << what << ": " << v.Fault;
  }

 private:
  CWatchdog _watchdog{std::chrono::seconds(60)};
};

TEST_P(DamagedArchive, UndamagedExtractsEverything) {
  const CRunVerdict v = RunDamaged(Sample(), Sample().Bytes);
  EXPECT_EQ(v.Fault, "");
  EXPECT_EQ(v.Outcome, EOutcome::kAllItemsOk);
  std::printf("[robust] %-18s %zu bytes\n", Sample().Name.c_str(), Sample().Bytes.size());
}

TEST_P(DamagedArchive, EveryByteChanged) {
  const std::vector<Byte> &original = Sample().Bytes;
  for (const CBytePattern &pattern : Patterns()) {
    CTally tally;
    std::vector<Byte> bytes = original;
    for (size_t at = 0; at < bytes.size(); at++) {
      bytes[at] = pattern.Apply(original[at]);
      if (bytes[at] != original[at])
        Run(bytes, std::string(pattern.Name) + " at " + std::to_string(at), tally);
      bytes[at] = original[at];
    }
    tally.Print(Sample().Name, pattern.Name);
  }
}

TEST_P(DamagedArchive, EveryTruncation) {
  const std::vector<Byte> &original = Sample().Bytes;
  CTally tally;
  for (size_t length = 0; length < original.size(); length++)
    Run(std::vector<Byte>(original.begin(), original.begin() + (std::ptrdiff_t)length),
        "cut to " + std::to_string(length), tally);
  tally.Print(Sample().Name, "truncated");
}

// Test names in the order MakeSampleArchives returns the archives.
std::string GraphName(const ::testing::TestParamInfo<size_t> &info) {
  static const char *const kNames[] = {"Lzma2SolidBlocks", "LzmaBcj2", "CopyNonSolid", "Lzma2PackedHeader",
                                       "Lzma2X86"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Graphs, DamagedArchive, ::testing::Range<size_t>(0, 5), GraphName);

}  // namespace
