/*
 * Supplies the folder decoder that header reader tests hand to the reader. CreateTestFolderDecoder
 * counts each creation in g_decoderStats and returns a CTestFolderDecoder. Its Decode counts each
 * call, parses the folder from the database and reads the folder's single packed stream from the
 * archive. It then writes the unpacked bytes to the output. Copy folders are cut to the wanted
 * size, LZMA and LZMA2 go through DecodeRaw over liblzma, and any other method or folder shape
 * returns E_NOTIMPL.
 */
#include "archive/support/test_folder_decoder.h"

#include <cstdlib>
#include <vector>

#include <lzma.h>

#include "archive/7z/database.h"
#include "common/stream_utils.h"

namespace test7z {

using namespace NArchive::N7z;

CTestDecoderStats g_decoderStats;

namespace {

constexpr UInt64 kCopy = 0;
constexpr UInt64 kLzma = 0x030101;
constexpr UInt64 kLzma2 = 0x21;

// Decodes raw LZMA/LZMA2 until `out` is full; S_FALSE on a data error or
// input that ends first.
HRESULT DecodeRaw(lzma_vli filterId, const CGrowVector<Byte> &props, const std::vector<Byte> &in,
                  std::vector<Byte> &out) {
  lzma_filter filters[2] = {{filterId, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (lzma_properties_decode(&filters[0], nullptr, props.begin(), props.Size()) != LZMA_OK)
    return E_NOTIMPL;
  lzma_stream strm = LZMA_STREAM_INIT;
  lzma_ret ret = lzma_raw_decoder(&strm, filters);
  // lzma_properties_decode allocates filters[0].options with malloc, and that block is freed
  // whether or not the decoder was set up.
  free(filters[0].options);
  if (ret != LZMA_OK)
    return E_NOTIMPL;
  strm.next_in = in.data();
  strm.avail_in = in.size();
  strm.next_out = out.data();
  strm.avail_out = out.size();
  // The loop stops on any return other than LZMA_OK, including LZMA_STREAM_END; success is then
  // judged only by whether the output buffer filled.
  while (strm.avail_out != 0) {
    ret = lzma_code(&strm, LZMA_FINISH);
    if (ret != LZMA_OK)
      break;
  }
  const bool full = strm.avail_out == 0;
  lzma_end(&strm);
  return full || (ret == LZMA_STREAM_END && strm.avail_out == 0) ? S_OK : S_FALSE;
}

class CTestFolderDecoder : public I7zFolderDecoder {
 public:
  HRESULT Decode(ISeekableReader *stream, UInt64 startPosition, const C7zDatabase &source,
                 UInt32 folderIndex, const UInt64 *unpackSizeLimit, IByteWriter *output,
                 IRatioProgress *, bool &dataAfterEnd, bool, UInt32, UInt64) override {
    g_decoderStats.Decodes++;
    dataAfterEnd = false;
    C7zFolder folder;
    source.ParseFolder(folderIndex, folder);
    if (folder.Coders.Size() != 1 || folder.PackStreams.Size() != 1)
      return E_NOTIMPL;
    const UInt32 first = source.FolderFirstPackStream[folderIndex];
    // The packed size is the difference of neighbouring pack positions; for example, positions 0
    // and 8 give 8 bytes, read from startPosition plus 0.
    const UInt64 packSize = source.PackPositions[first + 1] - source.PackPositions[first];
    RETURN_IF_NOT_OK(stream->Seek((Int64)(startPosition + source.PackPositions[first]), 0, nullptr));
    std::vector<Byte> packed((size_t)packSize);
    RETURN_IF_NOT_OK(ReadExactly(stream, packed.data(), packSize));
    const UInt64 outSize = unpackSizeLimit ? *unpackSizeLimit : source.GetFolderUnpackSize(folderIndex);
    std::vector<Byte> out((size_t)outSize);
    const C7zCoderRecord &coder = folder.Coders[0];
    if (coder.MethodId == kCopy) {
      if (packed.size() < out.size())
        return S_FALSE;
      // Surplus packed bytes only set dataAfterEnd; for example, 8 packed bytes with 5 wanted keep
      // the first 5. Too few packed bytes give S_FALSE.
      dataAfterEnd = packed.size() > out.size();
      out.assign(packed.begin(), packed.begin() + (long)outSize);
    } else if (coder.MethodId == kLzma || coder.MethodId == kLzma2) {
      RETURN_IF_NOT_OK(DecodeRaw(coder.MethodId == kLzma ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA2,
                                 coder.Props, packed, out));
    } else {
      return E_NOTIMPL;
    }
    return WriteFully(output, out.data(), out.size());
  }
};

}  // namespace

I7zFolderDecoder *CreateTestFolderDecoder() {
  g_decoderStats.Created++;
  return new CTestFolderDecoder();
}

}  // namespace test7z
