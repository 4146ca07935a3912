#include "compress/codec_registry.h"

#include "compress/filter_adaptor.h"

void CCodecRegistry::Register(const CCodecRecord *record) {
  if (Count < kMaxRecords)
    Records[Count++] = record;
}

HRESULT CCodecRegistry::MakeCoder(UInt64 methodId, bool encode, CNewCoder *out) const {
  out->IsForeign = false;
  out->IsInPlaceFilter = false;
  out->StreamCount = 1;

  const CCodecRecord *record = nullptr;
  CCoderFactory factory = nullptr;
  for (UInt32 i = 0; i < Count; i++) {
    const CCoderFactory candidate = encode ? Records[i]->MakeEncoder : Records[i]->MakeDecoder;
    if (Records[i]->Id == methodId && candidate) {
      record = Records[i];
      factory = candidate;
      break;
    }
  }
  if (!record)
    return S_OK;

  IUnknown *made = factory();
  if (record->IsInPlaceFilter) {
    out->IsInPlaceFilter = true;
    // Without a filter there is nothing to wrap: leave Coder empty, as for
    // any factory that made nothing, rather than hand out an adaptor that
    // cannot code.
    if (!made)
      return S_OK;
    // Our reference keeps the filter alive until the adaptor holds its own;
    // afterwards the adaptor holds the only one.
    CRef<IBufferFilter> filter(static_cast<IBufferFilter *>(made));
    auto *adaptor = new CFilterAdaptor(encode);
    out->Coder = adaptor;
    adaptor->SetFilter(filter);
  } else if (record->StreamCount == 1) {
    out->Coder = static_cast<IStreamCoder *>(made);
  } else {
    out->MultiCoder = static_cast<IMultiStreamCoder *>(made);
    out->StreamCount = record->StreamCount;
  }
  return S_OK;
}
