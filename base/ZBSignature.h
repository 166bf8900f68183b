#pragma once
// The maker's own signature resource: a 128-byte RT_RCDATA resource (id 679) holding an RSA
// PKCS #1 v1.5 (block type 1) signature over the MD5 of the file's bytes before the resource
// directory, with CheckSum and the security directory entry zeroed.
#include <windows.h>

#include <cstdint>

// Public key record: bit length, then modulus and public exponent, most significant byte first.
struct ZBRsaPublicKey {
  uint16_t bits;
  uint8_t modulus[128];
  uint8_t exponent[128];
};
static_assert(sizeof(ZBRsaPublicKey) == 258, "public key record is 258 bytes");

// What the file reader hands to the signature check.
struct ZBVerifyRequest {
  uint32_t size;  // sizeof(ZBVerifyRequest)
  const uint8_t* image;
  int32_t length;  // bytes of image that were signed
  const ZBRsaPublicKey* key;
  const uint8_t* signature;
  uint32_t signatureLength;
};

enum : uint32_t {
  ZB_RSA_OK = 0,
  ZB_RSA_DATA_ERROR = 1025,
  ZB_RSA_LENGTH_ERROR = 1030,
};

constexpr WORD ZB_SIGNATURE_RESOURCE_ID = 679;
constexpr uint32_t ZB_SIGNATURE_LENGTH = 128;

// PKCS #1 v1.5 public-key operation, block type 1. `outLength` holds the capacity of `out` on
// entry and the length of the recovered data on success. Answers ZB_RSA_OK,
// ZB_RSA_LENGTH_ERROR or ZB_RSA_DATA_ERROR.
uint32_t ZBRsaPublicDecrypt(uint8_t* out, uint32_t* outLength, const uint8_t* signature, uint32_t signatureLength,
                            const ZBRsaPublicKey* key);

// 1 when the request's signature decrypts to exactly the MD5 of image[0, length).
BOOL ZBVerifySignatureBlock(const ZBVerifyRequest* request);

// 1 when the file at `path` carries a maker signature resource that verifies with `key`.
// Records nothing in the thread's error record.
BOOL ZBVerifySignatureResource(const wchar_t* path, const ZBRsaPublicKey* key);

// The key the maker's executables are checked against (a build input).
const ZBRsaPublicKey& ZBMakerPublicKey();
