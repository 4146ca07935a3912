#include "compress/lzma_engine.h"

#include <cstring>

#include "compress/allocators.h"
#include "compress/lzma_ret.h"

namespace NCompress {
namespace {

// The properties byte packs (pb * 5 + lp) * 9 + lc; 225 = 9 * 5 * 5.
constexpr uint8_t kMaxPropsByte = 225;

}  // namespace

CLzmaEngine::CLzmaEngine() : stream_(LZMA_STREAM_INIT) {
  std::memset(&options_, 0, sizeof(options_));
  stream_.allocator = LzmaAllocatorFor(&AlignedAllocator);
}

CLzmaEngine::~CLzmaEngine() { lzma_end(&stream_); }

int CLzmaEngine::SetProps(const uint8_t *props, uint32_t size) {
  // Invalid properties leave the engine as it was.
  if (size < kLzmaPropsSize || props[0] >= kMaxPropsByte) return kSdkErrorUnsupported;
  uint32_t d = props[0];
  lzma_options_lzma options;
  std::memset(&options, 0, sizeof(options));
  options.lc = d % 9;
  d /= 9;
  options.lp = d % 5;
  options.pb = d / 5;
  // liblzma decodes only lc + lp <= 4; streams beyond that are not produced
  // by any common encoder and are reported as unsupported.
  if (options.lc + options.lp > LZMA_LCLP_MAX) return kSdkErrorUnsupported;
  uint32_t dict = uint32_t(props[1]) | uint32_t(props[2]) << 8 | uint32_t(props[3]) << 16 |
                  uint32_t(props[4]) << 24;
  options.dict_size = dict < kLzmaMinDictSize ? kLzmaMinDictSize : dict;
  options_ = options;
  hasProps_ = false;
  // Initialising the decoder allocates its state and dictionary now, so an
  // allocation failure is reported here and not in the middle of a stream.
  const int res = InitDecoder(false, 0, true);
  if (res != kSdkOk) return res;
  hasProps_ = true;
  return kSdkOk;
}

int CLzmaEngine::InitDecoder(bool hasSize, uint64_t size, bool allowEndMark) {
  lzma_options_lzma options = options_;
  options.ext_flags = allowEndMark ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
  lzma_set_ext_size(options, hasSize ? size : UINT64_MAX);
  const lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options},
                                  {LZMA_VLI_UNKNOWN, nullptr}};
  return LzmaRetToSdk(lzma_raw_decoder(&stream_, filters));
}

int CLzmaEngine::StartStream(bool hasSize, uint64_t size, bool strict) {
  if (!hasProps_) return kSdkErrorParam;
  hasSize_ = hasSize;
  size_ = size;
  strict_ = strict && hasSize;
  produced_ = 0;
  return InitDecoder(strict_, size, true);
}

int CLzmaEngine::Decode(uint8_t *out, size_t outRoom, size_t *outMade, const uint8_t *in,
                        size_t inSize, size_t *inUsed, ELzmaStatus *status) {
  *outMade = 0;
  *inUsed = 0;
  *status = ELzmaStatus::kNotSpecified;
  if (!hasProps_) return kSdkErrorParam;
  stream_.next_in = inSize != 0 ? in : nullptr;
  stream_.avail_in = inSize;
  stream_.next_out = outRoom != 0 ? out : nullptr;
  stream_.avail_out = outRoom;
  lzma_ret ret = lzma_code(&stream_, LZMA_RUN);
  *inUsed = inSize - stream_.avail_in;
  *outMade = outRoom - stream_.avail_out;
  produced_ += *outMade;
  const bool atSize = hasSize_ && produced_ >= size_;

  if (ret == LZMA_STREAM_END) {
    // In strict mode liblzma ends only at the known size, with or without an
    // end marker; the caller treats both alike there.
    *status = strict_ ? ELzmaStatus::kMaybeFinishedWithoutMark : ELzmaStatus::kFinishedWithMark;
    return kSdkOk;
  }
  if (ret == LZMA_DATA_ERROR && atSize && !strict_) {
    // The error lies in the symbol liblzma read past the wanted output.
    *status = ELzmaStatus::kNotFinished;
    return kSdkOk;
  }
  // No progress is not an error here: the caller decides whether input ended.
  if (ret == LZMA_BUF_ERROR) ret = LZMA_OK;
  if (ret != LZMA_OK) return LzmaRetToSdk(ret);
  if (strict_ && atSize)
    *status = ELzmaStatus::kNeedsMoreInput;  // liblzma waits for bytes to check the end
  else if (stream_.avail_out == 0)
    *status = ELzmaStatus::kNotFinished;
  else
    *status = ELzmaStatus::kNeedsMoreInput;
  return kSdkOk;
}

}  // namespace NCompress
