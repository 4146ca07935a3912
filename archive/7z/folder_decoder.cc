/*
 * Turns one stored folder record into a coder graph, reuses or rebuilds the cached mixer for it,
 * configures each coder and wires the folder's packed streams in before running the mixer. Decode
 * parses the folder and checks the graph. It compares the graph with the remembered graph and
 * methods, and calls BuildMixer only when they differ. It then resets the mixer's pipes, offers
 * every coder its settings and stream sizes, opens one size-limited reader per packed stream and
 * calls the mixer's Code with the caller's writer. Graphs or methods the decoder cannot build
 * yield E_NOTIMPL.
 */
#include "archive/7z/folder_decoder.h"

#include "archive/7z/database.h"
#include "archive/7z/format.h"
#include "archive/7z/limited_reader.h"
#include "archive/7z/out_size_progress.h"
#include "archive/7z/shared_input.h"
#include "compress/codec_registry.h"

namespace NArchive {
namespace N7z {

namespace {

// Equal graphs can share a mixer. The output coder is not compared: the
// mixer is told its main coder on every run.
bool SameGraph(const CCoderGraph &a, const CGrowVector<UInt64> &aMethods, const CCoderGraph &b,
               const CGrowVector<UInt64> &bMethods) {
  // The sizes are compared first, so the element loops below never index past the shorter graph.
  if (a.Coders.Size() != b.Coders.Size() || a.Bonds.Size() != b.Bonds.Size() ||
      a.ExternalInputs.Size() != b.ExternalInputs.Size())
    return false;
  for (UInt32 i = 0; i < a.Coders.Size(); i++)
    if (a.Coders[i] != b.Coders[i] || aMethods[i] != bMethods[i])
      return false;
  for (UInt32 i = 0; i < a.Bonds.Size(); i++)
    if (a.Bonds[i].InStreamNo != b.Bonds[i].InStreamNo || a.Bonds[i].SourceCoder != b.Bonds[i].SourceCoder)
      return false;
  for (UInt32 i = 0; i < a.ExternalInputs.Size(); i++)
    if (a.ExternalInputs[i] != b.ExternalInputs[i])
      return false;
  return true;
}

// The coder's object that answers the optional interfaces.
template <class I>
CRef<I> Ask(IUnknown *object) {
  CRef<I> answer;
  answer.QueryFrom(object);
  return answer;
}

}  // namespace

I7zFolderDecoder *New7zFolderDecoder() { return new C7zFolderDecoder(); }

HRESULT C7zFolderDecoder::BuildMixer(const CCoderGraph &graph, const CGrowVector<UInt64> &methods) {
  // The remembered graph is dropped before building, so a failure partway leaves nothing marked as
  // reusable and the next Decode builds again.
  _graphRemembered = false;
  _mixer.Release();
  _mixer = new CCoderMixer();
  RETURN_IF_NOT_OK(_mixer->SetGraph(graph));
  for (UInt32 j = 0; j < graph.Coders.Size(); j++) {
    CNewCoder coder;
    RETURN_IF_NOT_OK(MakeCoder(methods[j], false, &coder));
    // A coder with one input must provide the single-stream interface. A coder with several inputs
    // must be a multi-stream coder whose stream count equals the record's.
    const bool fits = graph.Coders[j] == 1 ? (bool)coder.Coder
                                           : (coder.MultiCoder && coder.StreamCount == graph.Coders[j]);
    if (!fits)
      return E_NOTIMPL;
    _mixer->AddGraphCoder(coder);
  }
  _graph = graph;
  _methods = methods;
  _graphRemembered = true;
  return S_OK;
}

HRESULT C7zFolderDecoder::Decode(ISeekableReader *stream, UInt64 startPosition, const C7zDatabase &source,
                                 UInt32 folderIndex, const UInt64 *unpackSizeLimit, IByteWriter *output,
                                 IRatioProgress *progress, bool &dataAfterEnd, bool multiThreaded,
                                 UInt32 numThreads, UInt64 memoryLimit) {
  dataAfterEnd = false;
  C7zFolder folder;
  source.ParseFolder(folderIndex, folder);
  // The main coder is taken from the database array FolderMainCoder and replaces the parsed value.
  folder.MainCoder = source.FolderMainCoder[folderIndex];
  const UInt32 numCoders = folder.Coders.Size();
  if (numCoders > kMaxDecodableCoders)
    return E_NOTIMPL;

  CCoderGraph graph;
  CGrowVector<UInt64> methods;
  for (UInt32 j = 0; j < numCoders; j++) {
    graph.Coders.Add(folder.Coders[j].NumInStreams);
    methods.Add(folder.Coders[j].MethodId);
  }
  for (UInt32 b = 0; b < folder.Bonds.Size(); b++)
    graph.Bonds.Add(CGraphBond{folder.Bonds[b].InStreamNo, folder.Bonds[b].SourceCoder});
  for (UInt32 p = 0; p < folder.PackStreams.Size(); p++)
    graph.ExternalInputs.Add(folder.PackStreams[p]);
  graph.OutputCoder = folder.MainCoder;
  if (!CheckGraph(graph))
    return E_NOTIMPL;

  const UInt64 folderSize = source.GetFolderUnpackSize(folderIndex);
  bool fullUnpack = true;
  if (unpackSizeLimit) {
    // Asking for more than the folder holds fails with E_FAIL. Asking for exactly its size counts
    // as a full unpack, so the coders still get exact finish mode.
    if (*unpackSizeLimit > folderSize)
      return E_FAIL;
    fullUnpack = *unpackSizeLimit == folderSize;
  }

  if (!_graphRemembered || !SameGraph(graph, methods, _graph, _methods))
    RETURN_IF_NOT_OK(BuildMixer(graph, methods));
  CCoderMixer &mixer = *_mixer;
  RETURN_IF_NOT_OK(mixer.ResetPipes());

  const UInt32 firstCoder = source.FolderFirstCoder[folderIndex];
  const UInt32 firstPack = source.FolderFirstPackStream[folderIndex];
  const UInt32 numPackStreams = folder.PackStreams.Size();
  // k numbers the input streams across all coders in order: coder 0's inputs come first, then
  // coder 1's. This is the numbering that FindBondForStream and FindExternalInput are asked about.
  UInt32 k = 0;  // folder-local input stream number
  bool offered = false;
  for (UInt32 j = 0; j < numCoders; j++) {
    IUnknown *object = mixer.GetGraphCoder(j).CoderObject();
    // Thread count and memory limit go to the first coder that takes
    // either, normally the decompressor; filters do not need them.
    if (!offered) {
      if (multiThreaded) {
        CRef<IThreadCountSink> sink = Ask<IThreadCountSink>(object);
        if (sink) {
          offered = true;
          RETURN_IF_NOT_OK(sink->SetThreadCount(numThreads));
        }
      }
      CRef<IMemLimitSink> memSink = Ask<IMemLimitSink>(object);
      if (memSink) {
        offered = true;
        RETURN_IF_NOT_OK(memSink->SetMemoryLimit(memoryLimit));
      }
    }
    const C7zCoderRecord &record = folder.Coders[j];
    CRef<IDecoderPropsSink> propsSink = Ask<IDecoderPropsSink>(object);
    if (propsSink) {
      const HRESULT result = propsSink->SetDecoderProps(record.Props.begin(), record.Props.Size());
      // A coder that rejects its properties with E_INVALIDARG is reported as unsupported rather
      // than as a call failure.
      if (result == E_INVALIDARG)
        return E_NOTIMPL;
      RETURN_IF_NOT_OK(result);
    }
    bool finish = false;
    CRef<IFinishModeSink> finishSink = Ask<IFinishModeSink>(object);
    if (finishSink) {
      // Exact finish is requested only when the whole folder is decoded; a partial decode ends
      // before the coder's data does.
      finish = fullUnpack;
      RETURN_IF_NOT_OK(finishSink->SetExactFinish(finish ? 1 : 0));
    }

    CGrowVector<UInt64> inSizes;
    CGrowVector<const UInt64 *> inSizePtrs;
    inSizes.Resize(record.NumInStreams);
    for (UInt32 s = 0; s < record.NumInStreams; s++, k++) {
      // An input fed by another coder takes that coder's recorded output size. An input from a
      // packed stream takes the difference of consecutive PackPositions; for example, positions
      // 100 and 160 give 60 bytes.
      const int bond = graph.FindBondForStream(k);
      if (bond >= 0) {
        inSizes[s] = source.CoderOutputSizes[firstCoder + graph.Bonds[(UInt32)bond].SourceCoder];
      } else {
        const int m = graph.FindExternalInput(k);
        if (m < 0)
          return E_NOTIMPL;
        inSizes[s] = source.PackPositions[firstPack + (UInt32)m + 1] - source.PackPositions[firstPack + (UInt32)m];
      }
    }
    for (UInt32 s = 0; s < record.NumInStreams; s++)
      inSizePtrs.Add(&inSizes[s]);
    // Only the main coder's output is cut to the limit; the other coders are still given their
    // full recorded sizes.
    const UInt64 outSize = (unpackSizeLimit && j == folder.MainCoder) ? *unpackSizeLimit
                                                                       : source.CoderOutputSizes[firstCoder + j];
    mixer.SetCoderSizes(j, &outSize, inSizePtrs.begin(), finish);
  }
  mixer.ChooseMainCoder(!fullUnpack);

  CRef<CSharedInput> shared(new CSharedInput());
  const UInt64 firstPackPos = startPosition + source.PackPositions[firstPack];
  // With several packed streams, all readers share one seek position through CSharedInput, which
  // is seeded here at the first pack stream. A single stream is read straight from the archive
  // stream.
  if (numPackStreams > 1) {
    RETURN_IF_NOT_OK(stream->Seek((Int64)firstPackPos, 0, &shared->Position));
    shared->Stream = stream;
  }
  CGrowVector<CRef<IByteReader>> readers;
  for (UInt32 m = 0; m < numPackStreams; m++) {
    const UInt64 pos = startPosition + source.PackPositions[firstPack + m];
    const UInt64 size = source.PackPositions[firstPack + m + 1] - source.PackPositions[firstPack + m];
    CRef<IByteReader> raw;
    if (numPackStreams == 1) {
      RETURN_IF_NOT_OK(stream->Seek((Int64)pos, 0, nullptr));
      raw = stream;
    } else {
      raw = new CSharedInputReader(shared, pos);
    }
    // Each reader is cut to its pack stream's size, so a coder cannot read into the next stream.
    readers.Add(CRef<IByteReader>(new CLimitedReader(raw, size)));
  }
  if (!output)
    return E_FAIL;

  CRef<IRatioProgress> mainProgress(progress);
  if (progress && !mixer.HasTruePackSizes(mixer.MainCoder()))
    mainProgress = new COutSizeProgress(progress);

  CGrowVector<IByteReader *> inPtrs;
  for (UInt32 m = 0; m < readers.Size(); m++)
    inPtrs.Add(readers[m].Get());
  IByteWriter *outPtrs[1] = {output};
  return mixer.Code(inPtrs.begin(), outPtrs, mainProgress, &dataAfterEnd);
}

}  // namespace N7z
}  // namespace NArchive
