// The component object model: reference-counted objects that answer
// interfaces identified by 16-byte identifiers, in-process only (no
// registration, marshalling or apartments).
//
// Every interface identifier of this system is
//   {23170F69-40C1-278A-0000-00GG00II0000}
// with GG the interface group (03 streams, 04 coders, 06 archive handlers)
// and II the number within the group.
//
// Counts are plain 32-bit integers, not atomic: no object's count is ever
// changed by two threads at once (the mixer connects every stream before it
// starts its threads).
#pragma once

#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/types.h"

#ifdef _WIN32
#include <unknwn.h>
#else
struct GUID {
  UInt32 Data1;
  UInt16 Data2;
  UInt16 Data3;
  Byte Data4[8];
};
using IID = GUID;
using REFIID = const IID &;
using ULONG = UInt32;

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void **out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};
#endif

// {00000000-0000-0000-C000-000000000046}
constexpr GUID kBaseInterfaceId = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

inline bool IsSameId(const GUID &a, const GUID &b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// Identifier of an interface type, declared next to each interface.
template <class I>
struct InterfaceId;

#define DECLARE_INTERFACE_ID(Name, group, number)                                           \
  struct Name;                                                                              \
  constexpr GUID IID_##Name = {0x23170F69, 0x40C1, 0x278A, {0, 0, 0, group, 0, number, 0, 0}}; \
  template <>                                                                               \
  struct InterfaceId<Name> {                                                                \
    static const GUID &Get() { return IID_##Name; }                                         \
  };

namespace component_detail {

template <class Self, class First, class... Rest>
HRESULT Answer(Self *self, REFIID iid, void **out, UInt32 &count) {
  *out = nullptr;
  if (IsSameId(iid, kBaseInterfaceId)) {
    *out = static_cast<First *>(self);
  } else {
    // Interfaces are tested in the order given; the first match wins.
    const bool found = (IsSameId(iid, InterfaceId<First>::Get()) && (*out = static_cast<First *>(self), true)) ||
                       ((IsSameId(iid, InterfaceId<Rest>::Get()) && (*out = static_cast<Rest *>(self), true)) || ...);
    if (!found)
      return E_NOINTERFACE;
  }
  count++;
  return S_OK;
}

}  // namespace component_detail

// Reference count and the three base operations for a component class.
// ANSWERS(I1, I2, ...) lists the interfaces it answers in test order; the
// base identifier gives the first. Objects start with count 0.
#define COMPONENT_REFCOUNT                         \
 public:                                           \
  ULONG AddRef() override { return ++_refCount; }  \
  ULONG Release() override {                       \
    if (--_refCount != 0)                          \
      return _refCount;                            \
    delete this;                                   \
    return 0;                                      \
  }                                                \
  UInt32 RefCount() const { return _refCount; }    \
                                                   \
 private:                                          \
  UInt32 _refCount = 0;                            \
                                                   \
 public:

#define COMPONENT_ANSWERS(...)                                                      \
  HRESULT QueryInterface(REFIID iid, void **out) override {                         \
    return component_detail::Answer<std::remove_pointer_t<decltype(this)>, __VA_ARGS__>( \
        this, iid, out, _refCount);                                                 \
  }                                                                                 \
  COMPONENT_REFCOUNT

// Holder of one interface reference. Assignment takes the new reference
// before dropping the old one, so self-assignment is safe.
template <class T>
class CRef {
 public:
  CRef() = default;
  CRef(T *p) : _p(p) {
    if (_p)
      _p->AddRef();
  }
  CRef(const CRef &other) : CRef(other._p) {}
  CRef(CRef &&other) noexcept : _p(other._p) { other._p = nullptr; }
  ~CRef() { Release(); }

  CRef &operator=(T *p) {
    if (p)
      p->AddRef();
    T *old = _p;
    _p = p;
    if (old)
      old->Release();
    return *this;
  }
  CRef &operator=(const CRef &other) { return *this = other._p; }
  CRef &operator=(CRef &&other) noexcept {
    if (&other != this) {
      T *old = _p;
      _p = other._p;
      other._p = nullptr;
      if (old)
        old->Release();
    }
    return *this;
  }

  void Release() {
    T *old = _p;
    _p = nullptr;
    if (old)
      old->Release();
  }

  T *Get() const { return _p; }
  operator T *() const { return _p; }
  T *operator->() const { return _p; }
  explicit operator bool() const { return _p != nullptr; }

  // Takes over a reference the caller already owns (an out-parameter).
  void Attach(T *p) {
    Release();
    _p = p;
  }
  // Gives up the reference without releasing it.
  T *Detach() {
    T *p = _p;
    _p = nullptr;
    return p;
  }
  // For out-parameters: releases the held reference first.
  T **Out() {
    Release();
    return &_p;
  }

  // Asks `object` for interface T; the result keeps the reference.
  template <class U>
  HRESULT QueryFrom(U *object) {
    Release();
    if (!object)
      return E_NOINTERFACE;
    return object->QueryInterface(InterfaceId<T>::Get(), reinterpret_cast<void **>(&_p));
  }

 private:
  T *_p = nullptr;
};
