// Growable arrays with 32-bit counts: CGrowVector holds values, CPtrVector
// owns heap objects. A full array grows to capacity + capacity/4 + 1.
#pragma once

#include <new>
#include <utility>

#include "platform/types.h"

// Items live in raw storage from operator new. Only the first _size slots hold constructed
// objects, and the slots from _size up to _capacity are uninitialised memory.
template <typename T>
class CGrowVector {
 public:
  CGrowVector() = default;
  CGrowVector(const CGrowVector &other) { *this = other; }
  // Self-assignment is skipped because Clear would destroy the source items. The target keeps its
  // own capacity when that is already larger.
  CGrowVector &operator=(const CGrowVector &other) {
    if (&other != this) {
      Clear();
      Reserve(other._size);
      for (UInt32 i = 0; i < other._size; i++)
        new (&_items[i]) T(other._items[i]);
      _size = other._size;
    }
    return *this;
  }
  // The items are destroyed before the raw storage is released. A vector that never reserved
  // deletes null, which does nothing.
  ~CGrowVector() {
    Clear();
    ::operator delete(_items);
  }

  UInt32 Size() const { return _size; }
  UInt32 Capacity() const { return _capacity; }
  bool IsEmpty() const { return _size == 0; }
  T &operator[](UInt32 i) { return _items[i]; }
  const T &operator[](UInt32 i) const { return _items[i]; }
  T &Back() { return _items[_size - 1]; }
  T *begin() { return _items; }
  T *end() { return _items + _size; }
  const T *begin() const { return _items; }
  const T *end() const { return _items + _size; }

  UInt32 Add(const T &item) {
    // Growth from empty runs 0 to 1, 2, 3, 4, 6, 8, 11, so a new buffer is allocated on the first
    // several adds.
    if (_size == _capacity)
      Reserve(_capacity + _capacity / 4 + 1);
    new (&_items[_size]) T(item);
    return _size++;
  }
  UInt32 Add(T &&item) {
    if (_size == _capacity)
      Reserve(_capacity + _capacity / 4 + 1);
    new (&_items[_size]) T(std::move(item));
    return _size++;
  }

  // Makes room for at least `capacity` items; never shrinks.
  void Reserve(UInt32 capacity) {
    if (capacity <= _capacity)
      return;
    // The new buffer is raw. Each old item is move-constructed into it and then destroyed.
    T *fresh = static_cast<T *>(::operator new(sizeof(T) * (std::size_t)capacity));
    for (UInt32 i = 0; i < _size; i++) {
      new (&fresh[i]) T(std::move(_items[i]));
      _items[i].~T();
    }
    ::operator delete(_items);
    _items = fresh;
    _capacity = capacity;
  }

  // Resizes to `size` items; new items are value-initialised.
  void Resize(UInt32 size) {
    Reserve(size);
    while (_size < size)
      new (&_items[_size++]) T();
    // Shrinking destroys items from the back and keeps the capacity.
    while (_size > size)
      _items[--_size].~T();
  }

  void Clear() {
    while (_size != 0)
      _items[--_size].~T();
  }

 private:
  T *_items = nullptr;
  UInt32 _size = 0;
  UInt32 _capacity = 0;
};

template <typename T>
class CPtrVector {
 public:
  CPtrVector() = default;
  // Copying is deleted so that two vectors never delete the same objects.
  CPtrVector(const CPtrVector &) = delete;
  CPtrVector &operator=(const CPtrVector &) = delete;
  ~CPtrVector() { Clear(); }

  UInt32 Size() const { return _items.Size(); }
  bool IsEmpty() const { return _items.IsEmpty(); }
  T &operator[](UInt32 i) { return *_items[i]; }
  const T &operator[](UInt32 i) const { return *_items[i]; }
  T &Back() { return *_items.Back(); }

  // Takes ownership of `item`.
  UInt32 Add(T *item) { return _items.Add(item); }
  T &AddNew() {
    // The new object is value-initialised, and it is owned and later deleted by this vector.
    T *item = new T();
    _items.Add(item);
    return *item;
  }
  void Reserve(UInt32 capacity) { _items.Reserve(capacity); }

  // Deletes the objects from the last to the first.
  void Clear() {
    for (UInt32 i = _items.Size(); i != 0;)
      delete _items[--i];
    _items.Clear();
  }

 private:
  CGrowVector<T *> _items;
};
