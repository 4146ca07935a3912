// WString (UTF-16 units) and BString (bytes): owned, always zero-terminated
// strings with buffer, length and capacity.
//
// Growth is fixed, not left to a library: a new empty string has capacity 3;
// a copy allocates exactly its length; appending n units to a string without
// n free units reallocates to (T + T/2) | 15 where T is the needed length, so
// capacities reached by appending are of the form 16k - 1. Capacities above
// 0x3FFFFFFF units raise an int exception (20130220 for BString, 20130221
// for WString); allocation failure raises std::bad_alloc.
#pragma once

#include <cstring>

#include "platform/types.h"
#include "platform/variant.h"

template <typename T>
inline UInt32 TextLength(const T *text) {
  UInt32 n = 0;
  while (text[n] != 0)
    n++;
  return n;
}

template <typename T, int kOverflowCode>
class CTextString {
 public:
  static constexpr UInt32 kMaxCapacity = 0x3FFFFFFF;

  CTextString() { Allocate(3); }
  // No move operations on purpose: every copy and assignment follows the
  // allocation rules above, whatever the source's capacity.
  CTextString(const CTextString &other) { InitFrom(other._chars, other._len); }
  CTextString(const T *text) { InitFrom(text, TextLength(text)); }
  CTextString(const T *text, UInt32 length) { InitFrom(text, length); }
  ~CTextString() { delete[] _chars; }

  // 8-bit text widened unit by unit (each byte becomes the unit of the same
  // value); for BString a plain copy.
  static CTextString FromBytes(const char *text) {
    CTextString s;
    s.AppendBytes(text);
    return s;
  }

  UInt32 Len() const { return _len; }
  UInt32 Capacity() const { return _capacity; }
  bool IsEmpty() const { return _len == 0; }
  const T *Ptr() const { return _chars; }
  const T *Ptr(UInt32 index) const { return _chars + index; }
  operator const T *() const { return _chars; }
  T operator[](UInt32 index) const { return _chars[index]; }
  T Back() const { return _chars[_len - 1]; }

  void Empty() {
    _len = 0;
    _chars[0] = 0;
  }

  CTextString &operator=(const CTextString &other) {
    if (&other != this)
      SetFrom(other._chars, other._len);
    return *this;
  }
  CTextString &operator=(const T *text) {
    SetFrom(text, TextLength(text));
    return *this;
  }

  // Assigns a pointer and a length. A text that fits reuses the buffer; a
  // longer one gets exactly its length. The source may lie inside this
  // string's own buffer.
  void SetFrom(const T *text, UInt32 length) {
    if (length > _capacity) {
      T *fresh = NewBuffer(length);
      std::memcpy(fresh, text, (std::size_t)length * sizeof(T));
      delete[] _chars;
      _chars = fresh;
      _capacity = length;
    } else {
      std::memmove(_chars, text, (std::size_t)length * sizeof(T));
    }
    _len = length;
    _chars[length] = 0;
  }

  void SetFromSystemString(BSTR text) {
    if (!text) {
      Empty();
      return;
    }
    SetFrom(reinterpret_cast<const T *>(text), SysStringLen(text));
  }

  void SetFromBytes(const char *text) {
    Empty();
    AppendBytes(text);
  }

  CTextString &operator+=(T unit) {
    if (_len == _capacity)
      GrowTo(GrownCapacity(_len));
    _chars[_len++] = unit;
    _chars[_len] = 0;
    return *this;
  }
  CTextString &operator+=(const T *text) {
    Append(text, TextLength(text));
    return *this;
  }
  CTextString &operator+=(const CTextString &other) {
    Append(other._chars, other._len);
    return *this;
  }

  void Append(const T *text, UInt32 length) {
    if (length == 0)
      return;
    if (_capacity - _len < length) {
      // The source may be this string's own buffer: copy through a new one.
      const UInt32 capacity = GrownCapacity(CheckedSum(_len, length));
      T *fresh = NewBuffer(capacity);
      std::memcpy(fresh, _chars, (std::size_t)_len * sizeof(T));
      std::memcpy(fresh + _len, text, (std::size_t)length * sizeof(T));
      delete[] _chars;
      _chars = fresh;
      _capacity = capacity;
    } else {
      std::memmove(_chars + _len, text, (std::size_t)length * sizeof(T));
    }
    _len += length;
    _chars[_len] = 0;
  }

  void AppendBytes(const char *text) {
    const UInt32 length = TextLength(text);
    if (length == 0)
      return;
    if (_capacity - _len < length)
      GrowTo(GrownCapacity(CheckedSum(_len, length)));
    for (UInt32 i = 0; i < length; i++)
      _chars[_len + i] = (T)(Byte)text[i];
    _len += length;
    _chars[_len] = 0;
  }

  void AddSpace() { *this += (T)' '; }
  void AddSpaceIfNotEmpty() {
    if (_len != 0)
      AddSpace();
  }

  CTextString Left(UInt32 count) const {
    if (count > _len)
      count = _len;
    return CTextString(_chars, count);
  }

  // Index of the first occurrence of `text` at or after `start`, or -1.
  int Find(const T *text, UInt32 start = 0) const {
    const UInt32 length = TextLength(text);
    if (length == 0)
      return start <= _len ? (int)start : -1;
    if (length > _len)
      return -1;
    for (UInt32 i = start; i + length <= _len; i++)
      if (_chars[i] == text[0] && std::memcmp(_chars + i, text, (std::size_t)length * sizeof(T)) == 0)
        return (int)i;
    return -1;
  }

  int FindLast(T unit) const {
    for (UInt32 i = _len; i != 0;)
      if (_chars[--i] == unit)
        return (int)i;
    return -1;
  }

  // Index of the last "\" or "/", or -1.
  int FindLastSeparator() const {
    for (UInt32 i = _len; i != 0;) {
      const T c = _chars[--i];
      if (c == (T)'\\' || c == (T)'/')
        return (int)i;
    }
    return -1;
  }

  // Removes `count` units at `index`; count is cut to what remains.
  void Delete(UInt32 index, UInt32 count = 1) {
    if (index >= _len)
      return;
    if (count > _len - index)
      count = _len - index;
    std::memmove(_chars + index, _chars + index + count, (std::size_t)(_len - index - count + 1) * sizeof(T));
    _len -= count;
  }

  void Insert(UInt32 index, const CTextString &text) {
    const UInt32 length = text._len;
    if (length == 0)
      return;
    if (index > _len)
      index = _len;
    if (_capacity - _len < length)
      GrowTo(GrownCapacity(CheckedSum(_len, length)));
    std::memmove(_chars + index + length, _chars + index, (std::size_t)(_len - index + 1) * sizeof(T));
    std::memcpy(_chars + index, text._chars, (std::size_t)length * sizeof(T));
    _len += length;
  }

  // Replaces every occurrence of `from` by `to`. The search resumes right
  // behind each inserted text, so inserted text is never searched again.
  void Replace(const CTextString &from, const CTextString &to) {
    if (from._len == 0)
      return;
    if (from._len == to._len && std::memcmp(from._chars, to._chars, (std::size_t)from._len * sizeof(T)) == 0)
      return;
    UInt32 pos = 0;
    while (pos < _len) {
      const int hit = Find(from._chars, pos);
      if (hit < 0)
        break;
      Delete((UInt32)hit, from._len);
      Insert((UInt32)hit, to);
      pos = (UInt32)hit + to._len;
    }
  }

  // Trims remove space, tab and line feed; carriage return is kept on
  // purpose (the configuration grammar treats it as part of a value).
  void TrimLeft() {
    UInt32 i = 0;
    while (i < _len && IsTrimUnit(_chars[i]))
      i++;
    Delete(0, i);
  }
  void TrimRight() {
    UInt32 i = _len;
    while (i != 0 && IsTrimUnit(_chars[i - 1]))
      i--;
    _len = i;
    _chars[i] = 0;
  }
  void Trim() {
    TrimRight();
    TrimLeft();
  }

  // Direct buffer access for producers that know the size in advance: the
  // buffer is given exactly `minCapacity` units when it has fewer, and the
  // producer then sets the length.
  T *GetBuffer(UInt32 minCapacity) {
    if (minCapacity > _capacity) {
      if (minCapacity > kMaxCapacity)
        throw (int)kOverflowCode;
      T *fresh = NewBuffer(minCapacity);
      std::memcpy(fresh, _chars, (std::size_t)(_len + 1) * sizeof(T));
      delete[] _chars;
      _chars = fresh;
      _capacity = minCapacity;
    }
    return _chars;
  }
  void ReleaseBuffer(UInt32 length) {
    _len = length;
    _chars[length] = 0;
  }
  // Sets the length by scanning for the terminating zero.
  void ReleaseBufferScan() {
    _chars[_capacity] = 0;
    ReleaseBuffer(TextLength(_chars));
  }

  friend CTextString operator+(const CTextString &a, const CTextString &b) {
    CTextString s(a);
    s += b;
    return s;
  }
  friend CTextString operator+(const CTextString &a, const T *b) {
    CTextString s(a);
    s += b;
    return s;
  }
  friend CTextString operator+(const CTextString &a, T unit) {
    CTextString s(a);
    s += unit;
    return s;
  }
  friend bool operator==(const CTextString &a, const CTextString &b) {
    return a._len == b._len && std::memcmp(a._chars, b._chars, (std::size_t)a._len * sizeof(T)) == 0;
  }
  friend bool operator!=(const CTextString &a, const CTextString &b) { return !(a == b); }

 private:
  static bool IsTrimUnit(T c) { return c == (T)' ' || c == (T)'\t' || c == (T)'\n'; }

  static UInt32 CheckedSum(UInt32 a, UInt32 b) {
    const UInt64 sum = (UInt64)a + b;
    if (sum > kMaxCapacity)
      throw (int)kOverflowCode;
    return (UInt32)sum;
  }

  // (T + T/2) | 15; a result above the maximum is a request for more than
  // the maximum and throws like any other.
  static UInt32 GrownCapacity(UInt32 needed) {
    const UInt64 grown = ((UInt64)needed + needed / 2) | 15;
    if (grown > kMaxCapacity)
      throw (int)kOverflowCode;
    return (UInt32)grown;
  }

  static T *NewBuffer(UInt32 capacity) {
    if (capacity > kMaxCapacity)
      throw (int)kOverflowCode;
    return new T[(std::size_t)capacity + 1];
  }

  void Allocate(UInt32 capacity) {
    _chars = NewBuffer(capacity);
    _capacity = capacity;
    _len = 0;
    _chars[0] = 0;
  }

  void InitFrom(const T *text, UInt32 length) {
    Allocate(length);
    std::memcpy(_chars, text, (std::size_t)length * sizeof(T));
    _len = length;
    _chars[length] = 0;
  }

  void GrowTo(UInt32 capacity) {
    if (capacity < _len)
      throw (int)kOverflowCode;
    T *fresh = NewBuffer(capacity);
    std::memcpy(fresh, _chars, (std::size_t)(_len + 1) * sizeof(T));
    delete[] _chars;
    _chars = fresh;
    _capacity = capacity;
  }

  T *_chars = nullptr;
  UInt32 _len = 0;
  UInt32 _capacity = 0;
};

using BString = CTextString<char, 20130220>;
using WString = CTextString<WChar, 20130221>;
