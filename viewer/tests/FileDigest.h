// The SHA-256 digest of a file's bytes, taken with the system's AES provider: the tests compare a
// restored file with what was written before the service took it.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <string>

namespace zynviewertest {

// The 32 digest bytes; empty when the digest cannot be taken.
inline std::string Sha256(const std::string& bytes) {
  HCRYPTPROV provider = 0;
  if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) return std::string();
  HCRYPTHASH hash = 0;
  BYTE digest[32] = {};
  DWORD size = sizeof(digest);
  const bool done = CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash) &&
                    CryptHashData(hash, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()), 0) &&
                    CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0);
  if (hash) CryptDestroyHash(hash);
  CryptReleaseContext(provider, 0);
  return done ? std::string(reinterpret_cast<char*>(digest), size) : std::string();
}

}  // namespace zynviewertest
