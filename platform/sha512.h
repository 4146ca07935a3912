// SHA-512 of a byte stream: Windows CNG in the Windows build (serviced with
// the system, 1.5 KB in the stub instead of megabytes of a static crypto
// library), OpenSSL's EVP interface natively.
#pragma once

#include <cstddef>

#include "platform/types.h"

class CSha512 {
 public:
  static constexpr UInt32 kDigestSize = 64;

  CSha512() = default;
  CSha512(const CSha512 &) = delete;
  CSha512 &operator=(const CSha512 &) = delete;
  ~CSha512();

  // Creates and initialises the hash; false when either step fails.
  bool Init();
  bool Update(const void *data, std::size_t size);
  // Writes the digest (kDigestSize bytes) and its length; false on failure.
  // The hash cannot be updated afterwards.
  bool Final(Byte *digest, UInt32 *length);

 private:
  void Free();
#ifdef _WIN32
  void *_algorithm = nullptr;  // BCRYPT_ALG_HANDLE
  void *_hash = nullptr;       // BCRYPT_HASH_HANDLE
#else
  void *_context = nullptr;  // EVP_MD_CTX
#endif
};
