// The extraction subsystem as the driver sees it: the format registry and
// the engine behind the driver's contract.
#include "extract/extraction_contract.h"
#include "extract/extract_engine.h"
#include "extract/format_registry.h"

namespace {

class CLinkedExtraction : public IExtractionService {
 public:
  IUnknown *CreateFormatRegistry() override {
    try {
      return new CFormatRegistry;
    } catch (...) {
      return nullptr;
    }
  }

  HRESULT LoadFormatRegistry(IUnknown *registry) override {
    try {
      return static_cast<CFormatRegistry *>(registry)->Load();
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }

  HRESULT RunExtraction(IUnknown *registry, const WString &archivePath, const WString &outputFolder,
                        bool showProgress, bool &corrupt, WString &message) override {
    // The registry handed back is always the one CreateFormatRegistry made.
    return ::RunExtraction(static_cast<CFormatRegistry *>(registry), archivePath, outputFolder, showProgress,
                           corrupt, message);
  }
};

}  // namespace

IExtractionService &LinkedExtraction() {
  static CLinkedExtraction extraction;
  return extraction;
}
