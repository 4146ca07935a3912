// Stand-in for the extraction subsystem until its engine is linked: the
// registry loads, and extraction fails with E_NOTIMPL, which the driver
// reports like any other extraction failure. It never pretends to have
// extracted anything. Delete this file when the engine supplies
// LinkedExtraction.
#include "extract/extraction_contract.h"

namespace {

// Answers only the base identifier, like the real registry.
class CEmptyFormatRegistry : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID iid, void **out) override {
    *out = nullptr;
    if (!IsSameId(iid, kBaseInterfaceId))
      return E_NOINTERFACE;
    *out = static_cast<IUnknown *>(this);
    AddRef();
    return S_OK;
  }
  COMPONENT_REFCOUNT
};

class CPlaceholderExtraction : public IExtractionService {
 public:
  IUnknown *CreateFormatRegistry() override { return new CEmptyFormatRegistry; }
  HRESULT LoadFormatRegistry(IUnknown *) override { return S_OK; }
  HRESULT RunExtraction(IUnknown *, const WString &, const WString &, bool, bool &, WString &) override {
    return E_NOTIMPL;
  }
};

}  // namespace

IExtractionService &LinkedExtraction() {
  static CPlaceholderExtraction placeholder;
  return placeholder;
}
