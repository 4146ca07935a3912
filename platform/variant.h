// The platform's variant record (PROPVARIANT) and system strings (BSTR), in
// which item and archive properties travel. On Windows these are the OLE
// automation types and functions themselves; elsewhere a layout-compatible
// subset with the same semantics: a system string is a length-prefixed,
// zero-terminated buffer, and clearing frees what the record owns.
#pragma once

#include "platform/types.h"

#ifdef _WIN32
#include <oleauto.h>
#include <propidl.h>
#else

using VARTYPE = UInt16;
using BSTR = WChar *;
using VARIANT_BOOL = short;

enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_FILETIME = 64,
};

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

struct PROPVARIANT {
  VARTYPE vt;
  UInt16 wReserved1;
  UInt16 wReserved2;
  UInt16 wReserved3;
  union {
    char cVal;
    Byte bVal;
    short iVal;
    UInt16 uiVal;
    Int32 lVal;
    UInt32 ulVal;
    Int32 intVal;
    UInt32 uintVal;
    Int64 hVal_QuadPart;
    UInt64 uhVal_QuadPart;
    VARIANT_BOOL boolVal;
    HRESULT scode;
    FILETIME filetime;
    BSTR bstrVal;
    void *pointer;
  };
};

BSTR SysAllocStringLen(const WChar *text, UInt32 length);
void SysFreeString(BSTR text);
UInt32 SysStringLen(BSTR text);
#endif

// Accessors that hide the one difference in field spelling between the
// platform's record (ULARGE_INTEGER uhVal) and the portable one.
inline UInt64 &VariantUInt64(PROPVARIANT &value) {
#ifdef _WIN32
  return value.uhVal.QuadPart;
#else
  return value.uhVal_QuadPart;
#endif
}
inline UInt64 VariantUInt64(const PROPVARIANT &value) {
#ifdef _WIN32
  return value.uhVal.QuadPart;
#else
  return value.uhVal_QuadPart;
#endif
}

// VariantClear semantics: frees what the record owns, leaves it VT_EMPTY;
// returns the platform's result.
HRESULT ClearVariantRecord(PROPVARIANT *value);
