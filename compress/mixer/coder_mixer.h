// The coder mixer: runs a graph of coders at once, every coder except the
// main one on a worker thread of its own, the main coder on the calling
// thread with progress. Each bond is a zero-copy pipe; the coders' results
// are merged into one.
//
// Calling order: CheckGraph; on a new graph SetGraph, then AddGraphCoder
// for each coder in coder order; then for every run ResetPipes,
// SetCoderSizes for each coder, optionally ChooseMainCoder, and Code.
// Workers and pipe events live as long as the mixer.
#pragma once

#include "compress/mixer/coder_graph.h"
#include "compress/mixer/coder_thread.h"
#include "compress/mixer/stream_pipe.h"
#include "compress/codec_registry.h"

// Buffer size offered to both sides of a bond: large enough that a pipe
// hand-over (two event signals) is rare against the work on the data.
constexpr UInt32 kBondBufferSize = 0x80000;

class CCoderMixer : public IUnknown {
 public:
  CCoderMixer() = default;
  CCoderMixer(const CCoderMixer &) = delete;
  CCoderMixer &operator=(const CCoderMixer &) = delete;

  // Answers the base identifier only.
  HRESULT QueryInterface(REFIID iid, void **out) override;
  COMPONENT_REFCOUNT

  HRESULT SetGraph(const CCoderGraph &info);
  void AddGraphCoder(const CNewCoder &coder);
  // The coder's record, so the caller can ask the coder for optional
  // interfaces.
  const CCoderThread &GetGraphCoder(UInt32 index) const { return _coders[index]; }
  // Without useFirst: the first coder behind the output that is not a
  // single-stream filter (normally the decompressor), so that progress
  // comes from the coder that reads the packed data.
  void ChooseMainCoder(bool useFirst);
  UInt32 MainCoder() const { return _mainCoder; }
  HRESULT ResetPipes();
  void SetCoderSizes(UInt32 index, const UInt64 *unpackSize, const UInt64 *const *packSizes, bool finish);
  HRESULT Code(IByteReader *const *inStreams, IByteWriter *const *outStreams, IRatioProgress *progress,
               bool *dataAfterEnd);
  UInt64 GetBondTotal(UInt32 bondIndex) const { return _pipes[bondIndex].PassedTotal; }

  // True when every packed-side stream of the coder is external or fed,
  // through bonds, only by filters whose own streams are such streams: then
  // the coder's input sizes are the folder's packed sizes.
  bool HasTruePackSizes(UInt32 coderIndex) const;

 private:
  ~CCoderMixer() = default;

  HRESULT ConnectStreams(IByteReader *const *inStreams, IByteWriter *const *outStreams);
  void ReleaseAllStreams();
  HRESULT CheckDataAfterEnd(const CCoderThread &coder, bool *dataAfterEnd) const;
  // The bond feeding `stream`; throws kBadGraphException when none does.
  const CGraphBond &BondFeeding(UInt32 stream) const;

  CCoderGraph _graph;
  bool _encoding = false;
  CGrowVector<bool> _isInPlaceFilter;
  CGrowVector<bool> _isForeign;
  UInt32 _mainCoder = 0;
  CPtrVector<CCoderThread> _coders;
  CPtrVector<CStreamPipe> _pipes;
};
