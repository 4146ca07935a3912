// LZMA and LZMA2 encoding on liblzma (see lzma_encoders.h).
#include "tools/archive_writer/lzma_encoders.h"

#include <lzma.h>

#include "tools/archive_writer/out_header.h"

namespace N7zOut {

UInt64 FilterMethodId(EFilter filter) {
  switch (filter) {
    case EFilter::kX86: return kMethodBcj;
    case EFilter::kPpc: return kMethodPpc;
    case EFilter::kIa64: return kMethodIa64;
    case EFilter::kArm: return kMethodArm;
    case EFilter::kArmt: return kMethodArmt;
    case EFilter::kSparc: return kMethodSparc;
    case EFilter::kDelta: return kMethodDelta;
    case EFilter::kNone: break;
  }
  return kMethodCopy;
}

std::vector<Byte> FilterProperties(EFilter filter, UInt32 deltaDistance) {
  if (filter == EFilter::kDelta)
    return {Byte(deltaDistance - 1)};
  return {};
}

static lzma_vli LiblzmaFilterId(EFilter filter) {
  switch (filter) {
    case EFilter::kX86: return LZMA_FILTER_X86;
    case EFilter::kPpc: return LZMA_FILTER_POWERPC;
    case EFilter::kIa64: return LZMA_FILTER_IA64;
    case EFilter::kArm: return LZMA_FILTER_ARM;
    case EFilter::kArmt: return LZMA_FILTER_ARMTHUMB;
    case EFilter::kSparc: return LZMA_FILTER_SPARC;
    case EFilter::kDelta: return LZMA_FILTER_DELTA;
    case EFilter::kNone: break;
  }
  return LZMA_VLI_UNKNOWN;
}

static HRESULT ResultFromLzma(lzma_ret ret) {
  switch (ret) {
    case LZMA_OK:
    case LZMA_STREAM_END: return S_OK;
    case LZMA_MEM_ERROR: return E_OUTOFMEMORY;
    case LZMA_OPTIONS_ERROR:
    case LZMA_PROG_ERROR: return E_INVALIDARG;
    default: return E_FAIL;
  }
}

// Input goes in slices of this size: liblzma takes in a whole window of
// input at once when it may, and progress reports would then jump from 0
// to the end of a block. At the slowest settings an encoder thread codes
// about half a megabyte a second, so slices this small keep a progress bar
// moving several times a second, at the cost of a few more calls.
static constexpr size_t kProgressSlice = size_t(1) << 18;

// Runs an initialised liblzma stream over all of `data` to its end,
// reporting the input it takes in to `progress` (may be null).
static HRESULT RunToEnd(lzma_stream &stream, const Byte *data, size_t size, CInputProgress *progress,
                        std::vector<Byte> &out) {
  out.clear();
  out.resize(size / 2 + 4096);
  const Byte *const end = data + size;
  const Byte *given = data;  // input handed to liblzma so far ends here
  stream.next_in = data;
  stream.avail_in = 0;
  stream.next_out = out.data();
  stream.avail_out = out.size();
  for (;;) {
    if (stream.avail_in == 0 && given != end) {
      const size_t slice = size_t(end - given) < kProgressSlice ? size_t(end - given) : kProgressSlice;
      stream.next_in = given;
      stream.avail_in = slice;
      given += slice;
    }
    const Byte *const before = stream.next_in;
    const lzma_ret ret = lzma_code(&stream, given == end ? LZMA_FINISH : LZMA_RUN);
    if (progress != nullptr && stream.next_in != before)
      progress->Add(UInt64(stream.next_in - before));
    if (ret == LZMA_STREAM_END)
      break;
    if (ret != LZMA_OK) {
      lzma_end(&stream);
      return ResultFromLzma(ret);
    }
    if (stream.avail_out == 0) {
      const size_t used = out.size();
      out.resize(used + used / 2 + 4096);
      stream.next_out = out.data() + used;
      stream.avail_out = out.size() - used;
    }
  }
  out.resize(out.size() - stream.avail_out);
  lzma_end(&stream);
  return S_OK;
}

static HRESULT RawEncode(const lzma_filter *chain, const Byte *data, size_t size,
                         CInputProgress *progress, std::vector<Byte> &out) {
  lzma_stream stream = LZMA_STREAM_INIT;
  RETURN_IF_NOT_OK(ResultFromLzma(lzma_raw_encoder(&stream, chain)));
  return RunToEnd(stream, data, size, progress, out);
}

static HRESULT PresetOptions(const CLzmaParams &params, lzma_options_lzma &options) {
  if (lzma_lzma_preset(&options, params.level))
    return E_INVALIDARG;
  if (params.dictSize != 0)
    options.dict_size = params.dictSize < LZMA_DICT_SIZE_MIN ? LZMA_DICT_SIZE_MIN : params.dictSize;
  if (params.lc >= 0)
    options.lc = UInt32(params.lc);
  if (params.lp >= 0)
    options.lp = UInt32(params.lp);
  if (params.pb >= 0)
    options.pb = UInt32(params.pb);
  return S_OK;
}

// Builds [converter,] compressor, terminator in `chain`.
static void MakeChain(EFilter filter, lzma_options_delta &delta, lzma_options_bcj &bcj,
                      lzma_vli compressor, lzma_options_lzma &options, lzma_filter chain[3]) {
  int n = 0;
  if (filter != EFilter::kNone) {
    chain[n].id = LiblzmaFilterId(filter);
    chain[n].options = filter == EFilter::kDelta ? static_cast<void *>(&delta) : &bcj;
    n++;
  }
  chain[n].id = compressor;
  chain[n].options = &options;
  n++;
  chain[n].id = LZMA_VLI_UNKNOWN;
  chain[n].options = nullptr;
}

static HRESULT EncodeChain(const Byte *data, size_t size, const CLzmaParams &params,
                           EFilter filter, UInt32 deltaDistance, lzma_vli compressor,
                           std::vector<Byte> &packed, lzma_options_lzma &options) {
  if (filter == EFilter::kDelta && (deltaDistance < 1 || deltaDistance > 256))
    return E_INVALIDARG;
  RETURN_IF_NOT_OK(PresetOptions(params, options));
  lzma_options_delta delta{};
  delta.type = LZMA_DELTA_TYPE_BYTE;
  delta.dist = deltaDistance;
  lzma_options_bcj bcj{};
  lzma_filter chain[3];
  MakeChain(filter, delta, bcj, compressor, options, chain);
  return RawEncode(chain, data, size, params.progress, packed);
}

HRESULT EncodeLzma(const Byte *data, size_t size, const CLzmaParams &params, EFilter filter,
                   UInt32 deltaDistance, std::vector<Byte> &packed, std::vector<Byte> &props) {
  // LZMA1EXT without the end-marker flag writes no end marker: the folder
  // records the unpacked size, and decoders that finish exactly want none.
  lzma_options_lzma options{};
  RETURN_IF_NOT_OK(EncodeChain(data, size, params, filter, deltaDistance, LZMA_FILTER_LZMA1EXT,
                               packed, options));
  props.clear();
  props.push_back(Byte((options.pb * 5 + options.lp) * 9 + options.lc));
  for (int i = 0; i < 4; i++)
    props.push_back(Byte(options.dict_size >> (8 * i)));
  return S_OK;
}

HRESULT Lzma2Properties(UInt32 dictSize, std::vector<Byte> &props) {
  lzma_options_lzma options{};
  lzma_lzma_preset(&options, 0);
  options.dict_size = dictSize < LZMA_DICT_SIZE_MIN ? LZMA_DICT_SIZE_MIN : dictSize;
  lzma_filter filter{LZMA_FILTER_LZMA2, &options};
  uint32_t size = 0;
  RETURN_IF_NOT_OK(ResultFromLzma(lzma_properties_size(&size, &filter)));
  props.assign(size, 0);
  return ResultFromLzma(lzma_properties_encode(&filter, props.data()));
}

HRESULT EncodeLzma2(const Byte *data, size_t size, const CLzmaParams &params, EFilter filter,
                    UInt32 deltaDistance, std::vector<Byte> &packed, std::vector<Byte> &props) {
  lzma_options_lzma options{};
  RETURN_IF_NOT_OK(EncodeChain(data, size, params, filter, deltaDistance, LZMA_FILTER_LZMA2,
                               packed, options));
  return Lzma2Properties(options.dict_size, props);
}

}  // namespace N7zOut
