/*
 * Picks one result from the coders' results by rank, scanning the whole array once for each rank.
 */
#include "compress/mixer/result_merge.h"

namespace {

bool AnyIs(const HRESULT *results, UInt32 count, HRESULT value) {
  for (UInt32 i = 0; i < count; i++)
    if (results[i] == value)
      return true;
  return false;
}

bool IsSuccess(HRESULT r) { return r == S_OK || r == S_WRITE_CUT; }

}  // namespace

HRESULT MergeCoderResults(const HRESULT *results, UInt32 count) {
  if (AnyIs(results, count, E_ABORT))
    return E_ABORT;
  if (AnyIs(results, count, E_OUTOFMEMORY))
    return E_OUTOFMEMORY;
  // Example: {E_FAIL, S_FALSE, S_WRITE_CUT} passes this loop and returns S_FALSE below; an empty
  // array gives S_OK.
  for (UInt32 i = 0; i < count; i++)
    if (!IsSuccess(results[i]) && results[i] != S_FALSE && results[i] != E_FAIL)
      return results[i];
  if (AnyIs(results, count, S_FALSE))
    return S_FALSE;
  for (UInt32 i = 0; i < count; i++)
    if (!IsSuccess(results[i]))
      return results[i];
  return S_OK;
}
