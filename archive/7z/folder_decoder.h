// C7zFolderDecoder: decodes one folder of a 7z archive. It parses the
// folder's stored record, has the codec registry create one decoder per
// coder, loads each with its properties, thread count, memory limit and
// finish mode, connects the packed streams of the archive stream through
// size-limited readers and runs the graph in the coder mixer into the
// caller's output.
//
// The mixer (with its coders and worker threads) is kept between calls and
// rebuilt only when the next folder's graph differs: archives whose folders
// share one method chain then create coders and threads once.
#pragma once

#include "archive/7z/folder_decode_seam.h"
#include "compress/mixer/coder_mixer.h"

namespace NArchive {
namespace N7z {

class C7zFolderDecoder : public I7zFolderDecoder {
 public:
  C7zFolderDecoder() = default;
  C7zFolderDecoder(const C7zFolderDecoder &) = delete;
  C7zFolderDecoder &operator=(const C7zFolderDecoder &) = delete;

  HRESULT Decode(ISeekableReader *stream, UInt64 startPosition, const C7zDatabase &source,
                 UInt32 folderIndex, const UInt64 *unpackSizeLimit, IByteWriter *output,
                 IRatioProgress *progress, bool &dataAfterEnd, bool multiThreaded, UInt32 numThreads,
                 UInt64 memoryLimit) override;

  // For tests: the mixer of the remembered graph (null when none is).
  const CCoderMixer *Mixer() const { return _graphRemembered ? _mixer.Get() : nullptr; }

 private:
  HRESULT BuildMixer(const CCoderGraph &graph, const CGrowVector<UInt64> &methods);

  bool _graphRemembered = false;
  CCoderGraph _graph;
  CGrowVector<UInt64> _methods;
  CRef<CCoderMixer> _mixer;
};

// The factory the header reader takes for packed headers.
I7zFolderDecoder *New7zFolderDecoder();

}  // namespace N7z
}  // namespace NArchive
