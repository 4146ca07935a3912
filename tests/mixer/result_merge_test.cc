#include <gtest/gtest.h>

#include <vector>

#include "compress/mixer/result_merge.h"

namespace {

struct MergeCase {
  std::vector<HRESULT> results;  // in coder order
  HRESULT merged;
};

class ResultMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(ResultMerge, FirstMatchingRuleWins) {
  const MergeCase &c = GetParam();
  EXPECT_EQ(MergeCoderResults(c.results.data(), (UInt32)c.results.size()), c.merged);
}

const HRESULT kSeekError = (HRESULT)0x80070019;  // a system error

INSTANTIATE_TEST_SUITE_P(
    Table, ResultMerge,
    ::testing::Values(MergeCase{{S_FALSE, E_ABORT}, E_ABORT}, MergeCase{{S_FALSE, E_FAIL}, S_FALSE},
                      MergeCase{{S_WRITE_CUT, S_OK}, S_OK}, MergeCase{{E_NOTIMPL, S_FALSE}, E_NOTIMPL},
                      MergeCase{{S_OK}, S_OK}, MergeCase{{S_FALSE}, S_FALSE},
                      MergeCase{{E_OUTOFMEMORY, E_ABORT}, E_ABORT},
                      MergeCase{{E_NOTIMPL, E_OUTOFMEMORY}, E_OUTOFMEMORY},
                      // the first specific error in coder order, not the most severe
                      MergeCase{{S_OK, kSeekError, E_NOTIMPL}, kSeekError},
                      MergeCase{{E_FAIL, S_WRITE_CUT, S_OK}, E_FAIL},
                      MergeCase{{S_WRITE_CUT, S_WRITE_CUT}, S_OK},
                      // any other success code is not a success of the merge
                      MergeCase{{S_OK, (HRESULT)2}, (HRESULT)2}));

}  // namespace
