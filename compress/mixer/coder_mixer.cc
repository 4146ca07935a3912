#include "compress/mixer/coder_mixer.h"

#include <new>

#include "compress/mixer/result_merge.h"

HRESULT CCoderMixer::QueryInterface(REFIID iid, void **out) {
  *out = nullptr;
  if (!IsSameId(iid, kBaseInterfaceId))
    return E_NOINTERFACE;
  *out = static_cast<IUnknown *>(this);
  AddRef();
  return S_OK;
}

HRESULT CCoderMixer::SetGraph(const CCoderGraph &info) {
  _graph = info;
  // A new graph starts with no coders: the coder list and the per-coder
  // flags must stay in step for AddGraphCoder to append to all of them.
  _coders.Clear();
  _isInPlaceFilter.Clear();
  _isForeign.Clear();
  _mainCoder = 0;
  _pipes.Clear();
  for (UInt32 i = 0; i < _graph.Bonds.Size(); i++)
    RETURN_IF_NOT_OK(_pipes.AddNew().CreateEvents());
  return S_OK;
}

void CCoderMixer::AddGraphCoder(const CNewCoder &coder) {
  _isInPlaceFilter.Add(coder.IsInPlaceFilter);
  _isForeign.Add(coder.IsForeign);
  CCoderThread &thread = _coders.AddNew();
  thread.Coder = coder.Coder.Get();
  thread.MultiCoder = coder.MultiCoder.Get();
  thread.StreamCount = coder.StreamCount;
  thread.Encoding = _encoding;
  // No sizes until SetCoderSizes: the slots exist so that Code never
  // indexes past them.
  thread.InputSizes.Resize(coder.StreamCount);
  thread.InputSizeGiven.Resize(coder.StreamCount);
}

const CGraphBond &CCoderMixer::BondFeeding(UInt32 stream) const {
  const int bond = _graph.FindBondForStream(stream);
  if (bond < 0)
    throw kBadGraphException;
  return _graph.Bonds[(UInt32)bond];
}

void CCoderMixer::ChooseMainCoder(bool useFirst) {
  UInt32 ci = _graph.OutputCoder;
  if (!useFirst && _graph.Coders[ci] == 1) {
    for (;;) {
      if (!_isInPlaceFilter[ci])
        break;
      const UInt32 stream = _graph.FirstStreamOfCoder[ci];
      if (_graph.FindExternalInput(stream) >= 0)
        break;
      ci = BondFeeding(stream).SourceCoder;
      if (_graph.Coders[ci] != 1)
        break;
    }
  }
  _mainCoder = ci;
}

bool CCoderMixer::HasTruePackSizes(UInt32 coderIndex) const {
  const UInt32 first = _graph.FirstStreamOfCoder[coderIndex];
  for (UInt32 i = 0; i < _graph.Coders[coderIndex]; i++) {
    const UInt32 stream = first + i;
    if (_graph.FindExternalInput(stream) >= 0)
      continue;
    const UInt32 source = BondFeeding(stream).SourceCoder;
    if (!_isInPlaceFilter[source] || !HasTruePackSizes(source))
      return false;
  }
  return true;
}

HRESULT CCoderMixer::ResetPipes() {
  for (UInt32 i = 0; i < _pipes.Size(); i++)
    RETURN_IF_NOT_OK(_pipes[i].Reset());
  return S_OK;
}

void CCoderMixer::SetCoderSizes(UInt32 index, const UInt64 *unpackSize, const UInt64 *const *packSizes,
                                bool finish) {
  CCoderThread &c = _coders[index];
  c.Finish = finish;
  if (unpackSize) {
    c.OutputSize = *unpackSize;
    c.OutputSizeGiven = &c.OutputSize;
  } else {
    c.OutputSizeGiven = nullptr;
  }
  c.InputSizes.Resize(c.StreamCount);
  c.InputSizeGiven.Resize(c.StreamCount);
  for (UInt32 i = 0; i < c.StreamCount; i++) {
    if (packSizes && packSizes[i]) {
      c.InputSizes[i] = *packSizes[i];
      c.InputSizeGiven[i] = &c.InputSizes[i];
    } else {
      c.InputSizes[i] = 0;
      c.InputSizeGiven[i] = nullptr;
    }
  }
}

HRESULT CCoderMixer::ConnectStreams(IByteReader *const *inStreams, IByteWriter *const *outStreams) {
  for (UInt32 i = 0; i < _coders.Size(); i++) {
    CCoderThread &c = _coders[i];
    c.Inputs.Clear();
    c.Inputs.Resize(c.StreamCount);
    c.Outputs.Clear();
    c.Outputs.Resize(1);
  }

  for (UInt32 b = 0; b < _graph.Bonds.Size(); b++) {
    const CGraphBond &bond = _graph.Bonds[b];
    const UInt32 readerIndex = _graph.CoderOfStream[bond.InStreamNo];
    const UInt32 k = bond.InStreamNo - _graph.FirstStreamOfCoder[readerIndex];
    CCoderThread &reader = _coders[readerIndex];
    CCoderThread &writer = _coders[bond.SourceCoder];
    CStreamPipe &pipe = _pipes[b];

    // The events are cleared here as well as in ResetPipes: a previous run
    // leaves ReaderGone and ReaderMayGo set when its ends were released, and
    // a writer that saw them would race its new reader.
    RETURN_IF_NOT_OK(pipe.Reset());
    auto *readEnd = new (std::nothrow) CPipeReader(&pipe);
    if (!readEnd)
      return E_OUTOFMEMORY;
    reader.Inputs[k] = readEnd;
    auto *writeEnd = new (std::nothrow) CPipeWriter(&pipe);
    if (!writeEnd)
      return E_OUTOFMEMORY;
    writer.Outputs[0] = writeEnd;

    CRef<IBufSizeSink> readerSizes, writerSizes;
    readerSizes.QueryFrom(reader.CoderObject());
    writerSizes.QueryFrom(writer.CoderObject());
    if (readerSizes && writerSizes) {
      // A buffer size is advice: a coder that refuses it still works with
      // its own.
      readerSizes->SetInputBufferSize(k, kBondBufferSize);
      writerSizes->SetOutputBufferSize(0, kBondBufferSize);
    }
  }

  _coders[_graph.OutputCoder].Outputs[0] = outStreams[0];
  for (UInt32 i = 0; i < _graph.ExternalInputs.Size(); i++) {
    const UInt32 stream = _graph.ExternalInputs[i];
    const UInt32 owner = _graph.CoderOfStream[stream];
    _coders[owner].Inputs[stream - _graph.FirstStreamOfCoder[owner]] = inStreams[i];
  }
  return S_OK;
}

void CCoderMixer::ReleaseAllStreams() {
  for (UInt32 i = 0; i < _coders.Size(); i++)
    _coders[i].ReleaseStreams();
}

HRESULT CCoderMixer::Code(IByteReader *const *inStreams, IByteWriter *const *outStreams, IRatioProgress *progress,
                          bool *dataAfterEnd) {
  *dataAfterEnd = false;
  const UInt32 numCoders = _coders.Size();

  // Everything a worker touches is set up before any worker starts; the
  // results are read only after every worker has signalled DoneEvent.
  HRESULT result = ConnectStreams(inStreams, outStreams);
  for (UInt32 i = 0; result == S_OK && i < numCoders; i++)
    if (i != _mainCoder)
      result = _coders[i].Prepare();
  if (result != S_OK) {
    // Nothing ran: give back the caller's streams and the pipe ends.
    ReleaseAllStreams();
    return result;
  }

  CGrowVector<bool> running;
  running.Resize(numCoders);
  for (UInt32 i = 0; i < numCoders; i++) {
    if (i == _mainCoder)
      continue;
    const HRESULT started = _coders[i].Start();
    if (started == S_OK)
      running[i] = true;
    else if (result == S_OK)
      result = started;
  }
  if (result != S_OK) {
    // The main coder must not run. Releasing the slots of every coder that
    // is not running ends the pipes of those that are, so they finish.
    for (UInt32 i = 0; i < numCoders; i++)
      if (!running[i])
        _coders[i].ReleaseStreams();
    for (UInt32 i = 0; i < numCoders; i++)
      if (running[i])
        _coders[i].WaitDone();
    return result;
  }

  _coders[_mainCoder].RunCode(progress);

  for (UInt32 i = 0; i < numCoders; i++)
    if (i != _mainCoder)
      RETURN_IF_NOT_OK(_coders[i].WaitDone());

  CGrowVector<HRESULT> results;
  for (UInt32 i = 0; i < numCoders; i++)
    results.Add(_coders[i].Result);
  result = MergeCoderResults(&results[0], numCoders);
  if (result != S_OK)
    return result;

  for (UInt32 i = 0; i < numCoders; i++)
    RETURN_IF_NOT_OK(CheckDataAfterEnd(_coders[i], dataAfterEnd));
  return S_OK;
}

HRESULT CCoderMixer::CheckDataAfterEnd(const CCoderThread &coder, bool *dataAfterEnd) const {
  const UInt64 kUnknown = ~(UInt64)0;
  if (coder.Coder) {
    if (coder.InputSizeGiven.Size() == 0 || !coder.InputSizeGiven[0])
      return S_OK;
    CRef<IInSizeReport> report;
    report.QueryFrom(coder.Coder.Get());
    if (!report)
      return S_OK;
    UInt64 processed = 0;
    RETURN_IF_NOT_OK(report->GetProcessedInSize(&processed));
    if (processed != kUnknown && processed < coder.InputSizes[0] && coder.Finish)
      *dataAfterEnd = true;
  } else if (coder.MultiCoder) {
    CRef<IInSizeReport2> report;
    report.QueryFrom(coder.MultiCoder.Get());
    if (!report)
      return S_OK;
    for (UInt32 i = 0; i < coder.StreamCount; i++) {
      if (!coder.InputSizeGiven[i])
        continue;
      UInt64 processed = 0;
      RETURN_IF_NOT_OK(report->GetProcessedInSizeAt(i, &processed));
      if (processed != kUnknown && processed < coder.InputSizes[i] && coder.Finish)
        *dataAfterEnd = true;
    }
  }
  return S_OK;
}
