// Coder graphs of a folder (see folder_encoder.h).
#include "tools/archive_writer/folder_encoder.h"

#include "tools/archive_writer/filter_pass.h"
#include "tools/archive_writer/lzma2_blocks.h"
#include "tools/archive_writer/lzma_encoders.h"

namespace N7zOut {
namespace {

CLzmaParams ParamsOf(const CWriteOptions &options, CInputProgress *progress) {
  CLzmaParams params;
  params.level = options.level;
  params.dictSize = options.dictSize;
  params.progress = progress;
  return params;
}

// One compressor coder over `data` (already converted when `filter` is
// none), with its packed stream.
HRESULT Compress(EMethod method, const Byte *data, size_t size, const CLzmaParams &params,
                 EFilter filter, const CWriteOptions &options, COutCoder &coder,
                 std::vector<Byte> &packed) {
  switch (method) {
    case EMethod::kCopy:
      coder.methodId = kMethodCopy;
      packed.assign(data, data + size);
      return S_OK;
    case EMethod::kLzma:
      coder.methodId = kMethodLzma;
      return EncodeLzma(data, size, params, filter, options.deltaDistance, packed, coder.properties);
    case EMethod::kLzma2:
      coder.methodId = kMethodLzma2;
      if (options.lzma2BlockSize != 0 && size > options.lzma2BlockSize) {
        // Pieces are coded apart, but the converter must run over the whole
        // folder in one pass, as the decoder undoes it.
        std::vector<Byte> converted;
        const Byte *input = data;
        if (filter != EFilter::kNone) {
          RETURN_IF_NOT_OK(ApplyFilter(data, size, filter, options.deltaDistance, converted));
          input = converted.data();
        }
        return EncodeLzma2Blocks(input, size, params, options.lzma2BlockSize, options.threads,
                                 packed, coder.properties);
      }
      return EncodeLzma2(data, size, params, filter, options.deltaDistance, packed, coder.properties);
    case EMethod::kBcj2:
      break;
  }
  return E_INVALIDARG;
}

HRESULT EncodeBcj2Folder(const Byte *data, size_t size, const std::vector<UInt64> &memberEnds,
                         const CWriteOptions &options, CInputProgress *progress, CEncodedFolder &result) {
  if (options.bcj2MainMethod == EMethod::kBcj2)
    return E_INVALIDARG;
  CBcj2Streams split;
  const Bcj2SplitFunction splitter = options.bcj2Split != nullptr ? options.bcj2Split : SplitBcj2;
  RETURN_IF_NOT_OK(splitter(data, size, memberEnds, split));

  // The layout other readers expect: coders 0 LZMA (jump), 1 LZMA (call),
  // 2 the main compressor, 3 BCJ2; input streams 0, 1, 2 of the
  // compressors and 3 to 6 of BCJ2 (main, call, jump, range coder); bonds
  // listed from the jump input down; packed streams in the order main,
  // range coder, call, jump. Call and jump hold 4-byte big-endian
  // addresses: LZMA without literal context and with 4-byte positions
  // suits them.
  static const UInt32 kCoderOfStream[3] = {2, 1, 0};  // main, call, jump
  COutFolder &folder = result.folder;
  folder.coders.resize(4);
  folder.unpackSizes.assign(4, 0);
  std::vector<Byte> packed[3];
  const CLzmaParams mainParams = ParamsOf(options, progress);
  CLzmaParams addressParams = mainParams;
  addressParams.lc = 0;
  addressParams.lp = 2;
  for (UInt32 s = 0; s < 3; s++) {
    const std::vector<Byte> &stream = split.streams[s];
    const UInt32 coder = kCoderOfStream[s];
    const EMethod method = s == 0 ? options.bcj2MainMethod : EMethod::kLzma;
    RETURN_IF_NOT_OK(Compress(method, stream.data(), stream.size(), s == 0 ? mainParams : addressParams,
                              EFilter::kNone, options, folder.coders[coder], packed[s]));
    folder.unpackSizes[coder] = stream.size();
  }
  folder.coders[3].methodId = kMethodBcj2;
  folder.coders[3].numInStreams = 4;
  folder.unpackSizes[3] = size;
  folder.bonds = {{5, 0}, {4, 1}, {3, 2}};
  folder.packedStreams = {2, 6, 1, 0};
  result.packStreams = {std::move(packed[0]), std::move(split.streams[3]), std::move(packed[1]),
                        std::move(packed[2])};
  return S_OK;
}

}  // namespace

HRESULT EncodeFolder(const Byte *data, size_t size, const std::vector<UInt64> &memberEnds,
                     const CWriteOptions &options, CEncodedFolder &result, CInputProgress *progress) {
  result = CEncodedFolder();
  if (options.method == EMethod::kBcj2)
    RETURN_IF_NOT_OK(EncodeBcj2Folder(data, size, memberEnds, options, progress, result));
  else {
    COutCoder compressor;
    result.packStreams.emplace_back();
    if (options.method == EMethod::kCopy && options.filter != EFilter::kNone) {
      compressor.methodId = kMethodCopy;
      RETURN_IF_NOT_OK(ApplyFilter(data, size, options.filter, options.deltaDistance,
                                   result.packStreams[0]));
    } else {
      RETURN_IF_NOT_OK(Compress(options.method, data, size, ParamsOf(options, progress), options.filter,
                                options, compressor, result.packStreams[0]));
    }
    result.folder.coders.push_back(compressor);
    result.folder.unpackSizes.push_back(size);
    result.folder.packedStreams = {0};
    if (options.filter != EFilter::kNone) {
      // The converter comes second and gives the folder's output; its
      // input (stream 1) takes the compressor's output, and the packed
      // stream feeds the compressor (stream 0). Other readers expect this
      // order.
      COutCoder filter;
      filter.methodId = FilterMethodId(options.filter);
      filter.properties = FilterProperties(options.filter, options.deltaDistance);
      result.folder.coders.push_back(filter);
      result.folder.unpackSizes.push_back(size);
      result.folder.bonds.push_back({1, 0});
    }
  }
  if (options.folderCrc) {
    result.folder.crcDefined = true;
    result.folder.crc = Crc32(data, size);
  }
  return S_OK;
}

}  // namespace N7zOut
