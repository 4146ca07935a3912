/*
 * Scripted coder for the mixer tests. Run reads its inputs in chunks whose sizes cycle through
 * script.readSizes and XORs each byte with script.key. It writes the data either at once or, in
 * round-robin mode, after every input ends, in chunks cycling through script.writeSizes. Run also
 * records its call count, thread, the sizes it was given and the bytes it consumed. A scripted
 * stop point returns Stop's result, and a writer's S_WRITE_CUT ends writing while reading goes on.
 * CFakeReader serves its data in chunk sizes from its own list.
 */
#include "mixer/fake_coder.h"

#include <stdexcept>

HRESULT CFakeCoder::QueryInterface(REFIID iid, void **out) {
  *out = nullptr;
  if (IsSameId(iid, kBaseInterfaceId) || IsSameId(iid, IID_IStreamCoder))
    *out = static_cast<IStreamCoder *>(this);
  else if (IsSameId(iid, IID_IMultiStreamCoder))
    *out = static_cast<IMultiStreamCoder *>(this);
  else if (IsSameId(iid, IID_IInSizeReport))
    *out = static_cast<IInSizeReport *>(this);
  else if (IsSameId(iid, IID_IInSizeReport2))
    *out = static_cast<IInSizeReport2 *>(this);
  else if (IsSameId(iid, IID_IBufSizeSink) && script.answersBufSize)
    *out = static_cast<IBufSizeSink *>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

UInt32 CFakeCoder::NextReadSize() {
  // readSizes must not be empty; the modulo cycles it, so {3, 5} gives 3, 5, 3 and so on.
  const UInt32 size = script.readSizes[_readIndex % script.readSizes.size()];
  _readIndex++;
  return size;
}

HRESULT CFakeCoder::Stop() {
  if (script.throwAtStop)
    throw std::runtime_error("scripted failure");
  return script.stopResult;
}

HRESULT CFakeCoder::WriteAll(IByteWriter *out, const Byte *data, size_t size) {
  // Chunks are clamped to what remains, and data advances by processed, so a short write sends the
  // rest in the next chunk.
  while (size != 0 && !_cut) {
    UInt32 chunk = script.writeSizes[_writeIndex % script.writeSizes.size()];
    _writeIndex++;
    if (chunk > size)
      chunk = (UInt32)size;
    UInt32 processed = 0;
    const HRESULT result = out->Write(data, chunk, &processed);
    // After a cut, every later WriteAll writes nothing, and Run returns S_WRITE_CUT once reading
    // is done.
    if (result == S_WRITE_CUT) {
      _cut = true;
      break;
    }
    if (result != S_OK)
      return result;
    data += processed;
    size -= processed;
  }
  return S_OK;
}

HRESULT CFakeCoder::Run(IByteReader *const *in, const UInt64 *const *inSizes, UInt32 numIn, IByteWriter *out,
                        IRatioProgress *progress) {
  codeCalls++;
  codeThread = std::this_thread::get_id();
  // Per-call records are reset; a null size entry is stored as kNever.
  consumed.assign(numIn, 0);
  givenInSizes.clear();
  for (UInt32 s = 0; s < numIn; s++)
    givenInSizes.push_back(inSizes[s] ? *inSizes[s] : kNever);
  // Indices restart so every Run begins with the first scripted sizes.
  _readIndex = _writeIndex = 0;
  _cut = false;

  std::vector<std::string> held(numIn);  // round-robin: written at the end
  std::vector<bool> ended(numIn, false);
  std::vector<Byte> buffer;
  UInt32 open = numIn;
  UInt32 s = 0;
  while (open != 0) {
    // Streams that have ended are stepped over until none are open.
    if (ended[s]) {
      s = (s + 1) % numIn;
      continue;
    }
    UInt32 size = NextReadSize();
    // Once the stop stream has consumed exactly stopAfter bytes, Run returns Stop's result.
    // Earlier reads are clamped to land on that count: with stopAfter 10, consumed 8 and size 5,
    // the read asks for 2.
    if (s == script.stopStream && script.stopAfter != kNever) {
      if (consumed[s] == script.stopAfter)
        return Stop();
      if (size > script.stopAfter - consumed[s])
        size = (UInt32)(script.stopAfter - consumed[s]);
    }
    buffer.resize(size);
    UInt32 got = 0;
    const HRESULT read = in[s]->Read(buffer.data(), size, &got);
    if (read != S_OK)
      return read;
    // A zero-byte read marks the end of the stream; outside round-robin the next stream is read
    // until it ends.
    if (got == 0) {
      ended[s] = true;
      open--;
      if (!script.roundRobin)
        s = (s + 1) % numIn;
      continue;
    }
    consumed[s] += got;
    for (UInt32 i = 0; i < got; i++)
      buffer[i] ^= script.key;
    // Round-robin keeps each stream's output and moves to the next stream after every read.
    if (script.roundRobin) {
      held[s].append(reinterpret_cast<const char *>(buffer.data()), got);
      s = (s + 1) % numIn;
    } else {
      RETURN_IF_NOT_OK(WriteAll(out, buffer.data(), got));
    }
    if (progress) {
      progressCalls++;
      // Only stream 0's consumed count is reported, with no output size.
      RETURN_IF_NOT_OK(progress->ReportSizes(&consumed[0], nullptr));
    }
  }
  if (script.roundRobin)
    for (UInt32 i = 0; i < numIn; i++)
      RETURN_IF_NOT_OK(WriteAll(out, reinterpret_cast<const Byte *>(held[i].data()), held[i].size()));
  // A declared size that was not reached yields S_FALSE before any cut is reported.
  for (UInt32 i = 0; i < numIn; i++)
    if (inSizes[i] && consumed[i] < *inSizes[i])
      return S_FALSE;  // input ended early: damaged data
  return _cut ? S_WRITE_CUT : S_OK;
}

HRESULT CFakeReader::Read(void *data, UInt32 size, UInt32 *processed) {
  if (processed)
    *processed = 0;
  // Without a chunk list the whole request is served; otherwise sizes cycle through the list,
  // clamped to the request and to the remaining data, so at the end a read succeeds with 0 bytes.
  UInt32 n = _chunks.empty() ? size : _chunks[_chunkIndex++ % _chunks.size()];
  if (n > size)
    n = size;
  if (n > _data.size() - position)
    n = (UInt32)(_data.size() - position);
  std::memcpy(data, _data.data() + position, n);
  position += n;
  if (processed)
    *processed = n;
  return S_OK;
}
