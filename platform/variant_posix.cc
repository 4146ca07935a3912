#ifndef _WIN32
#include <cstdlib>
#include <cstring>

#include "platform/variant.h"

// Layout as on Windows: a 32-bit byte count before the text, a zero unit
// after it; the pointer handed out points at the text.
BSTR SysAllocStringLen(const WChar *text, UInt32 length) {
  if (length > 0x3FFFFFF0u)
    return nullptr;
  const std::size_t bytes = sizeof(UInt32) + ((std::size_t)length + 1) * sizeof(WChar);
  auto *block = static_cast<Byte *>(std::malloc(bytes));
  if (!block)
    return nullptr;
  const UInt32 byteLength = length * (UInt32)sizeof(WChar);
  std::memcpy(block, &byteLength, sizeof(byteLength));
  auto *chars = reinterpret_cast<WChar *>(block + sizeof(UInt32));
  if (text)
    std::memcpy(chars, text, (std::size_t)length * sizeof(WChar));
  chars[length] = 0;
  return chars;
}

void SysFreeString(BSTR text) {
  if (text)
    std::free(reinterpret_cast<Byte *>(text) - sizeof(UInt32));
}

UInt32 SysStringLen(BSTR text) {
  if (!text)
    return 0;
  UInt32 byteLength;
  std::memcpy(&byteLength, reinterpret_cast<Byte *>(text) - sizeof(UInt32), sizeof(byteLength));
  return byteLength / (UInt32)sizeof(WChar);
}

HRESULT ClearVariantRecord(PROPVARIANT *value) {
  switch (value->vt) {
    case VT_BSTR:
      SysFreeString(value->bstrVal);
      break;
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY:
    case VT_DATE: case VT_ERROR: case VT_BOOL: case VT_I1: case VT_UI1: case VT_UI2: case VT_UI4:
    case VT_I8: case VT_UI8: case VT_INT: case VT_UINT: case VT_FILETIME:
      break;
    default:
      // Types this system never stores; the platform refuses them too.
      return (HRESULT)0x80020008L;  // DISP_E_BADVARTYPE
  }
  std::memset(value, 0, sizeof(*value));
  return S_OK;
}
#endif
