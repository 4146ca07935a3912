// Basic integer and text-unit types shared by every layer, and the result
// codes that cross component boundaries.
//
// 16-bit text: the system works in UTF-16 throughout. On Windows the unit is
// wchar_t (16 bits there, and what every W function takes). On Linux wchar_t
// is 32 bits, so the portable core spells the unit `WChar`, which is
// char16_t there; literals are written WTEXT("...") so that one source line
// compiles to L"..." on Windows and u"..." on Linux. libc wide-string
// functions (wcslen and friends) are never used in the core: they would
// silently work on 32-bit units on Linux.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

using Byte = std::uint8_t;
using UInt16 = std::uint16_t;
using UInt32 = std::uint32_t;
using UInt64 = std::uint64_t;
using Int32 = std::int32_t;
using Int64 = std::int64_t;

#ifdef _WIN32
using WChar = wchar_t;
#define WTEXT_CAT(s) L##s
#else
using WChar = char16_t;
#define WTEXT_CAT(s) u##s
#endif
#define WTEXT(s) WTEXT_CAT(s)

static_assert(sizeof(WChar) == 2, "text units are 16 bits");

#ifndef _WIN32
// The platform's 32-bit result code and the standard values this system uses.
using HRESULT = std::int32_t;
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_ABORT ((HRESULT)0x80004004L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define STG_E_INVALIDFUNCTION ((HRESULT)0x80030001L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

struct FILETIME {
  UInt32 dwLowDateTime;
  UInt32 dwHighDateTime;
};
#endif

// Success code: a writer was stopped because its reader went away or an
// output limit was reached. It is a success everywhere.
constexpr HRESULT S_WRITE_CUT = (HRESULT)0x20000010L;

// A failed platform call with error e becomes 0x80070000 + (e & 0xFFFF);
// e = 0 (a failure that set no error) becomes E_FAIL.
inline HRESULT HResultFromSystemError(UInt32 error) {
  return error == 0 ? E_FAIL : (HRESULT)(0x80070000u | (error & 0xFFFFu));
}

// The calling thread's last system error as a result code.
HRESULT LastSystemErrorResult();

// Evaluates an HRESULT expression and returns it from the calling function
// when it is not S_OK.
#define RETURN_IF_NOT_OK(expr)           \
  do {                                   \
    const HRESULT returned_result_ = (expr); \
    if (returned_result_ != S_OK)           \
      return returned_result_;              \
  } while (0)
