// The stub's own memcpy and memmove. The LZMA decoder copies every match
// out of its dictionary with memcpy, most of them a few bytes long, so the
// copy routine runs hundreds of millions of times per installer. Taken from
// the system's C runtime, each of those is a call through the import table
// into a general routine that aligns the destination with single-byte moves
// first; a profile of an install showed 9 % of the process's time there.
// These versions copy up to 64 bytes with a few overlapping unaligned loads
// and stores and no loop, and longer blocks 64 bytes at a time.
//
// Defined here, they take the place of the import for everything linked
// into the stub (our code, liblzma and the C++ runtime). Both follow
// memmove's rules: every source byte is read before the bytes that could
// overlap it are written.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace {

// The compiler must not turn the loops below back into calls to memcpy.
#define QF_COPY_ATTRIBUTES __attribute__((optimize("O2", "no-tree-loop-distribute-patterns")))

template <class T>
inline T Load(const unsigned char *p) {
  T value;
  __builtin_memcpy(&value, p, sizeof(T));
  return value;
}

template <class T>
inline void Store(unsigned char *p, T value) {
  __builtin_memcpy(p, &value, sizeof(T));
}

inline __m128i Load16(const unsigned char *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
inline void Store16(unsigned char *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }

// Up to 64 bytes: the first and last pieces are loaded before anything is
// stored, so overlap in either direction is harmless.
QF_COPY_ATTRIBUTES inline void CopySmall(unsigned char *d, const unsigned char *s, size_t n) {
  if (n <= 16) {
    if (n >= 8) {
      const uint64_t a = Load<uint64_t>(s), b = Load<uint64_t>(s + n - 8);
      Store(d, a);
      Store(d + n - 8, b);
    } else if (n >= 4) {
      const uint32_t a = Load<uint32_t>(s), b = Load<uint32_t>(s + n - 4);
      Store(d, a);
      Store(d + n - 4, b);
    } else if (n >= 2) {
      const uint16_t a = Load<uint16_t>(s), b = Load<uint16_t>(s + n - 2);
      Store(d, a);
      Store(d + n - 2, b);
    } else if (n == 1) {
      *d = *s;
    }
  } else if (n <= 32) {
    const __m128i a = Load16(s), b = Load16(s + n - 16);
    Store16(d, a);
    Store16(d + n - 16, b);
  } else {
    const __m128i a = Load16(s), b = Load16(s + 16);
    const __m128i c = Load16(s + n - 32), e = Load16(s + n - 16);
    Store16(d, a);
    Store16(d + 16, b);
    Store16(d + n - 32, c);
    Store16(d + n - 16, e);
  }
}

// More than 64 bytes, copying upwards. The last 64 source bytes are held
// in registers before the loop, whose stores may overwrite them when the
// destination lies below an overlapping source.
QF_COPY_ATTRIBUTES void CopyForward(unsigned char *d, const unsigned char *s, size_t n) {
  const __m128i t0 = Load16(s + n - 64), t1 = Load16(s + n - 48);
  const __m128i t2 = Load16(s + n - 32), t3 = Load16(s + n - 16);
  unsigned char *const tail = d + n - 64;
  while (n > 64) {
    const __m128i a = Load16(s), b = Load16(s + 16), c = Load16(s + 32), e = Load16(s + 48);
    Store16(d, a);
    Store16(d + 16, b);
    Store16(d + 32, c);
    Store16(d + 48, e);
    d += 64;
    s += 64;
    n -= 64;
  }
  Store16(tail, t0);
  Store16(tail + 16, t1);
  Store16(tail + 32, t2);
  Store16(tail + 48, t3);
}

// More than 64 bytes, copying downwards, for a destination above an
// overlapping source; the first 64 source bytes are held until the end.
QF_COPY_ATTRIBUTES void CopyBackward(unsigned char *d, const unsigned char *s, size_t n) {
  const __m128i h0 = Load16(s), h1 = Load16(s + 16), h2 = Load16(s + 32), h3 = Load16(s + 48);
  unsigned char *const head = d;
  while (n > 64) {
    n -= 64;
    const __m128i a = Load16(s + n), b = Load16(s + n + 16), c = Load16(s + n + 32), e = Load16(s + n + 48);
    Store16(d + n, a);
    Store16(d + n + 16, b);
    Store16(d + n + 32, c);
    Store16(d + n + 48, e);
  }
  Store16(head, h0);
  Store16(head + 16, h1);
  Store16(head + 32, h2);
  Store16(head + 48, h3);
}

}  // namespace

extern "C" QF_COPY_ATTRIBUTES void *memmove(void *dst, const void *src, size_t n) {
  unsigned char *d = static_cast<unsigned char *>(dst);
  const unsigned char *s = static_cast<const unsigned char *>(src);
  if (n <= 64) {
    CopySmall(d, s, n);
  } else if (reinterpret_cast<uintptr_t>(d) - reinterpret_cast<uintptr_t>(s) >= n) {
    // The destination starts below the source or past its end.
    CopyForward(d, s, n);
  } else {
    CopyBackward(d, s, n);
  }
  return dst;
}

extern "C" QF_COPY_ATTRIBUTES void *memcpy(void *dst, const void *src, size_t n) {
  return memmove(dst, src, n);
}
