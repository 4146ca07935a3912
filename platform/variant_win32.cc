#ifdef _WIN32
#include "platform/variant.h"

HRESULT ClearVariantRecord(PROPVARIANT *value) {
  // Every type this system stores in a PROPVARIANT has the same layout in a
  // VARIANT, which is what VariantClear takes.
  return VariantClear(reinterpret_cast<VARIANTARG *>(value));
}
#endif
