/*
 * Keeps one OpenSSL digest context per object: Init frees any earlier one and starts a fresh
 * SHA-512 digest, and Update and Final fail when no context exists.
 */
#ifndef _WIN32
#include "platform/sha512.h"

#include <openssl/evp.h>

CSha512::~CSha512() { Free(); }

void CSha512::Free() {
  if (_context)
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX *>(_context));
  _context = nullptr;
}

bool CSha512::Init() {
  Free();
  EVP_MD_CTX *context = EVP_MD_CTX_new();
  if (!context)
    return false;
  _context = context;
  return EVP_DigestInit_ex(context, EVP_sha512(), nullptr) != 0;
}

bool CSha512::Update(const void *data, std::size_t size) {
  return _context && EVP_DigestUpdate(static_cast<EVP_MD_CTX *>(_context), data, size) != 0;
}

bool CSha512::Final(Byte *digest, UInt32 *length) {
  unsigned int size = 0;
  // OpenSSL reports the length it wrote, 64 bytes for SHA-512.
  if (!_context || EVP_DigestFinal_ex(static_cast<EVP_MD_CTX *>(_context), digest, &size) == 0)
    return false;
  *length = size;
  return true;
}
#endif
