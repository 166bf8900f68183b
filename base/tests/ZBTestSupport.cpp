/*
 * Turns the thread's error record into fields a test can compare, and computes MD5 with the
 * platform's provider so that the library's digests are checked against other code.
 */
#include "ZBTestSupport.h"

#include <wincrypt.h>

#include <cstring>
#include <stdexcept>

namespace zbtest {

RecordedError LastError() {
  RecordedError error{};
  wchar_t text[ZB_ERROR_TEXT_CHARS] = {};
  error.kind = ZBGetLastErrorText(&error.code, text);
  error.line = text;
  size_t at = 0;
  // The message starts after the eighth bar and runs to the end, so it may contain bars itself. A
  // line with fewer bars gives an empty message.
  for (int field = 0; field < 8 && at != std::wstring::npos; ++field) {
    at = error.line.find(L'|', at);
    if (at != std::wstring::npos) ++at;
  }
  error.message = at == std::wstring::npos ? L"" : error.line.substr(at);
  return error;
}

Digest ReferenceMd5(const void* data, size_t length) {
  HCRYPTPROV provider = 0;
  HCRYPTHASH hash = 0;
  Digest digest{};
  if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
    throw std::runtime_error("no crypto provider");
  }
  DWORD size = sizeof(digest);
  const bool ok = CryptCreateHash(provider, CALG_MD5, 0, 0, &hash) &&
                  CryptHashData(hash, static_cast<const BYTE*>(data), static_cast<DWORD>(length), 0) &&
                  CryptGetHashParam(hash, HP_HASHVAL, digest.data(), &size, 0);
  // Both handles are released before a failure is thrown.
  if (hash) CryptDestroyHash(hash);
  CryptReleaseContext(provider, 0);
  if (!ok) throw std::runtime_error("MD5 failed");
  return digest;
}

Digest ToDigest(const BYTE* bytes) {
  // Sixteen bytes must be readable at the pointer.
  Digest digest;
  memcpy(digest.data(), bytes, digest.size());
  return digest;
}

}  // namespace zbtest
