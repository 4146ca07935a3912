#include "platform/text_case.h"

#ifdef _WIN32
WChar SystemUpperCase(WChar unit) {
  // CharUpperW converts a single character when the high word of the
  // pointer argument is zero.
  return (WChar)(UINT_PTR)CharUpperW(reinterpret_cast<LPWSTR>((UINT_PTR)unit));
}
#else
#include <cwctype>
WChar SystemUpperCase(WChar unit) {
  if (unit >= 0xD800 && unit <= 0xDFFF)
    return unit;
  return (WChar)std::towupper((wint_t)unit);
}
#endif
