#include "compress/lzma2_engine.h"

#include <cstring>

#include "compress/lzma_engine.h"
#include "compress/lzma_ret.h"

namespace NCompress {

CLzma2Engine::CLzma2Engine(const CAllocatorRecord *allocator) : stream_(LZMA_STREAM_INIT) {
  stream_.allocator = LzmaAllocatorFor(allocator);
}

CLzma2Engine::~CLzma2Engine() { lzma_end(&stream_); }

int CLzma2Engine::Start(uint32_t dictSize) {
  lzma_options_lzma options;
  std::memset(&options, 0, sizeof(options));
  // lc/lp/pb come from the stream's first chunk; these only pass validation.
  options.lc = LZMA_LC_DEFAULT;
  options.lp = LZMA_LP_DEFAULT;
  options.pb = LZMA_PB_DEFAULT;
  options.dict_size = dictSize < kLzmaMinDictSize ? kLzmaMinDictSize : dictSize;
  const lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  return LzmaRetToSdk(lzma_raw_decoder(&stream_, filters));
}

lzma_ret CLzma2Engine::Step(const uint8_t *in, size_t inSize, size_t *inUsed, uint8_t *out,
                            size_t outRoom, size_t *outMade) {
  stream_.next_in = inSize != 0 ? in : nullptr;
  stream_.avail_in = inSize;
  stream_.next_out = outRoom != 0 ? out : nullptr;
  stream_.avail_out = outRoom;
  lzma_ret ret = lzma_code(&stream_, LZMA_RUN);
  *inUsed = inSize - stream_.avail_in;
  *outMade = outRoom - stream_.avail_out;
  // "No progress possible" is the caller's business (it knows whether the
  // input has ended), not an error of the data.
  if (ret == LZMA_BUF_ERROR) ret = LZMA_OK;
  return ret;
}

}  // namespace NCompress
