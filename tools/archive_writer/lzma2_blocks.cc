// Multi-block LZMA2 on worker threads (see lzma2_blocks.h).
#include "tools/archive_writer/lzma2_blocks.h"

#include <memory>

#include <lzma.h>

#include "platform/threads.h"

namespace N7zOut {
namespace {

struct CPiece {
  const Byte *data = nullptr;
  size_t size = 0;
  std::vector<Byte> packed;
  HRESULT result = S_OK;
};

// Shared by the workers: the next piece to take, under the lock.
struct CBlockJobs {
  std::vector<CPiece> pieces;
  CLzmaParams params;
  CCriticalSection lock;
  size_t next = 0;
};

UInt32 EncodePieces(void *param) {
  CBlockJobs &jobs = *static_cast<CBlockJobs *>(param);
  for (;;) {
    size_t index;
    {
      CCriticalSectionLock hold(jobs.lock);
      if (jobs.next == jobs.pieces.size())
        return 0;
      index = jobs.next++;
    }
    CPiece &piece = jobs.pieces[index];
    std::vector<Byte> props;
    piece.result = EncodeLzma2(piece.data, piece.size, jobs.params, EFilter::kNone, 1,
                               piece.packed, props);
  }
}

}  // namespace

HRESULT EncodeLzma2Blocks(const Byte *data, size_t size, const CLzmaParams &params,
                          UInt64 blockSize, UInt32 threads, std::vector<Byte> &packed,
                          std::vector<Byte> &props) {
  if (blockSize == 0)
    return E_INVALIDARG;
  CBlockJobs jobs;
  jobs.params = params;
  lzma_options_lzma preset{};
  if (lzma_lzma_preset(&preset, params.level))
    return E_INVALIDARG;
  UInt64 dict = params.dictSize != 0 ? params.dictSize : preset.dict_size;
  if (dict > blockSize)
    dict = blockSize;
  jobs.params.dictSize = UInt32(dict);
  for (size_t pos = 0; pos < size;) {
    CPiece piece;
    piece.data = data + pos;
    piece.size = size - pos < blockSize ? size - pos : size_t(blockSize);
    pos += piece.size;
    jobs.pieces.push_back(std::move(piece));
  }

  if (threads < 1)
    threads = 1;
  if (threads > jobs.pieces.size())
    threads = UInt32(jobs.pieces.size());
  // The calling thread works too; the others join it.
  std::unique_ptr<CThread[]> workers(new CThread[threads > 1 ? threads - 1 : 1]);
  HRESULT result = S_OK;
  for (UInt32 t = 0; t + 1 < threads; t++) {
    result = workers[t].Create(EncodePieces, &jobs);
    if (result != S_OK)
      break;
  }
  EncodePieces(&jobs);
  for (UInt32 t = 0; t + 1 < threads; t++) {
    const HRESULT waited = workers[t].Wait();
    if (result == S_OK)
      result = waited;
  }
  RETURN_IF_NOT_OK(result);

  // Each piece ends with its own end marker (a 0 control byte); all but
  // the last are dropped so that one stream results. Empty data is the
  // lone end marker.
  packed.clear();
  for (const CPiece &piece : jobs.pieces) {
    RETURN_IF_NOT_OK(piece.result);
    if (piece.packed.empty() || piece.packed.back() != 0)
      return E_FAIL;
    packed.insert(packed.end(), piece.packed.begin(), piece.packed.end() - 1);
  }
  packed.push_back(0);
  return Lzma2Properties(UInt32(dict), props);
}

}  // namespace N7zOut
