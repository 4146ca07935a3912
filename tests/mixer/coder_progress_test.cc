/*
 * Checks CCoderProgress, which adds InBase and OutBase to the sizes a coder reports. It forwards
 * both sizes to the target's IRatioProgress when the target offers one, then passes the chosen
 * side to SetCompleted. CProgressTarget records every call; takesSizes decides whether
 * QueryInterface hands out IRatioProgress, and sizesResult lets a test make ReportSizes fail.
 */
#include <gtest/gtest.h>

#include <vector>

#include "compress/mixer/coder_progress.h"

namespace {

// A progress target that may also take both sizes.
class CProgressTarget : public ITotalProgress, public IRatioProgress {
 public:
  explicit CProgressTarget(bool takesSizes) : _takesSizes(takesSizes) {}
  // out is cleared first, so a refused identifier leaves it null.
  HRESULT QueryInterface(REFIID iid, void **out) override {
    *out = nullptr;
    if (IsSameId(iid, kBaseInterfaceId))
      *out = static_cast<ITotalProgress *>(this);
    else if (_takesSizes && IsSameId(iid, IID_IRatioProgress))
      *out = static_cast<IRatioProgress *>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // The count starts at 0, so the first AddRef brings it to 1 and the matching Release deletes the
  // object.
  ULONG AddRef() override { return ++_refCount; }
  ULONG Release() override {
    if (--_refCount != 0)
      return _refCount;
    delete this;
    return 0;
  }
  HRESULT SetTotal(UInt64) override { return S_OK; }
  HRESULT SetCompleted(const UInt64 *completed) override {
    completedValues.push_back(*completed);
    return S_OK;
  }
  HRESULT ReportSizes(const UInt64 *in, const UInt64 *out) override {
    sizes.push_back({*in, *out});
    return sizesResult;
  }

  std::vector<UInt64> completedValues;
  std::vector<std::pair<UInt64, UInt64>> sizes;
  HRESULT sizesResult = S_OK;

 private:
  bool _takesSizes;
  UInt32 _refCount = 0;
};

TEST(CoderProgress, AddsEarlierFoldersAndReportsTheChosenSide) {
  for (bool inputSide : {false, true}) {
    CRef<CProgressTarget> target(new CProgressTarget(true));
    CRef<CCoderProgress> progress(new CCoderProgress);
    progress->Init(target, inputSide);
    progress->InBase = 1000;
    progress->OutBase = 5000;
    const UInt64 in = 10, out = 70;
    // Bases 1000 and 5000 plus 10 and 70 give 1010 and 5070; the null call passes the bases
    // unchanged.
    EXPECT_EQ(progress->ReportSizes(&in, &out), S_OK);
    EXPECT_EQ(progress->ReportSizes(nullptr, nullptr), S_OK);  // publishes the bases alone
    EXPECT_EQ(target->sizes, (std::vector<std::pair<UInt64, UInt64>>{{1010, 5070}, {1000, 5000}}));
    // inputSide chooses which total goes to SetCompleted: the input sums when true, the output
    // sums when false.
    const std::vector<UInt64> completed = inputSide ? std::vector<UInt64>{1010, 1000} : std::vector<UInt64>{5070, 5000};
    EXPECT_EQ(target->completedValues, completed);
  }
}

TEST(CoderProgress, TargetWithoutSizesGetsCompletedOnly) {
  CRef<CProgressTarget> target(new CProgressTarget(false));
  CRef<CCoderProgress> progress(new CCoderProgress);
  progress->Init(target, false);
  const UInt64 out = 7;
  // Without IRatioProgress the sizes go nowhere, yet the output total still reaches SetCompleted.
  EXPECT_EQ(progress->ReportSizes(nullptr, &out), S_OK);
  EXPECT_TRUE(target->sizes.empty());
  EXPECT_EQ(target->completedValues, std::vector<UInt64>{7});
}

TEST(CoderProgress, SizeSinkErrorStopsTheReport) {
  CRef<CProgressTarget> target(new CProgressTarget(true));
  target->sizesResult = E_ABORT;
  CRef<CCoderProgress> progress(new CCoderProgress);
  progress->Init(target, false);
  const UInt64 out = 7;
  // The target's failure is returned before SetCompleted is called.
  EXPECT_EQ(progress->ReportSizes(nullptr, &out), E_ABORT);
  EXPECT_TRUE(target->completedValues.empty());
  // With PassCompleted false, a successful report still skips SetCompleted.
  progress->PassCompleted = false;
  target->sizesResult = S_OK;
  EXPECT_EQ(progress->ReportSizes(nullptr, &out), S_OK);
  EXPECT_TRUE(target->completedValues.empty());
}

}  // namespace
