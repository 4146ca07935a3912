/*
 * Holds a CNG algorithm provider and a hash object opened from it: Init reopens both, Update feeds
 * data in pieces, Final finishes the hash, and Free destroys the hash before closing its provider.
 */
#ifdef _WIN32
#include "platform/sha512.h"

#include <bcrypt.h>

CSha512::~CSha512() { Free(); }

void CSha512::Free() {
  if (_hash)
    BCryptDestroyHash(_hash);
  if (_algorithm)
    BCryptCloseAlgorithmProvider(_algorithm, 0);
  _hash = nullptr;
  _algorithm = nullptr;
}

bool CSha512::Init() {
  Free();
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  // CNG status codes are negative on failure, hence the < 0 tests.
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA512_ALGORITHM, nullptr, 0) < 0)
    return false;
  _algorithm = algorithm;
  BCRYPT_HASH_HANDLE hash = nullptr;
  // With no object buffer given, CNG allocates the hash object itself.
  if (BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) < 0)
    return false;
  _hash = hash;
  return true;
}

bool CSha512::Update(const void *data, std::size_t size) {
  if (!_hash)
    return false;
  const auto *bytes = static_cast<const Byte *>(data);
  while (size != 0) {
    // BCryptHashData takes a ULONG length, so inputs go in pieces of at most 2^30 bytes; 3 GiB
    // takes three calls.
    const ULONG piece = size > 0x40000000 ? 0x40000000 : (ULONG)size;
    if (BCryptHashData(_hash, const_cast<PUCHAR>(bytes), piece, 0) < 0)
      return false;
    bytes += piece;
    size -= piece;
  }
  return true;
}

bool CSha512::Final(Byte *digest, UInt32 *length) {
  if (!_hash)
    return false;
  if (BCryptFinishHash(_hash, digest, kDigestSize, 0) < 0)
    return false;
  *length = kDigestSize;
  return true;
}
#endif
