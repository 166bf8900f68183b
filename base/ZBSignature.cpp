/*
 * Checks an RSA signature over an MD5 digest. The public-key operation turns the signature into a
 * padded block, the padding is stripped, and what remains must equal the digest computed from the
 * image.
 */
#include "ZBSignature.h"

#include <cstring>

#include "ZBBigNum.h"
#include "ZBMD5.h"

namespace {

constexpr size_t kDigestLength = 16;
constexpr size_t kMinPadding = 8;

}  // namespace

uint32_t ZBRsaPublicDecrypt(uint8_t* out, uint32_t* outLength, const uint8_t* signature, uint32_t signatureLength,
                            const ZBRsaPublicKey* key) {
  // Key length in whole bytes, rounded up: 1024 bits give 128.
  const size_t k = (key->bits + 7u) / 8u;
  if (k == 0 || k > sizeof key->modulus || signatureLength > k) return ZB_RSA_LENGTH_ERROR;
  ZBBigNum n, e, c, m;
  if (!n.FromBigEndian(key->modulus, sizeof key->modulus) || !e.FromBigEndian(key->exponent, sizeof key->exponent) ||
      !c.FromBigEndian(signature, signatureLength))
    return ZB_RSA_LENGTH_ERROR;
  // RSA is defined for values below the modulus, so a larger signature is refused before the
  // exponentiation.
  if (c.Compare(n) >= 0) return ZB_RSA_DATA_ERROR;
  uint8_t block[sizeof key->modulus];
  if (!ZBBigNum::ModExp(c, e, n, m) || !m.ToBigEndian(block, k)) return ZB_RSA_LENGTH_ERROR;

  // 00 01 FF..FF 00 data: every padding byte 0xFF, at least kMinPadding of them.
  if (block[0] != 0x00 || block[1] != 0x01) return ZB_RSA_DATA_ERROR;
  // Scanning starts after the two leading bytes and stops before the last one, so at least one
  // data byte must follow the separator. With k = 128 and a 16-byte digest the separator is at
  // 111, after 109 padding bytes.
  size_t separator = 2;
  while (separator < k - 1 && block[separator] == 0xFF) ++separator;
  if (separator >= k - 1 || block[separator] != 0x00 || separator - 2 < kMinPadding) return ZB_RSA_DATA_ERROR;
  const size_t dataLength = k - separator - 1;
  if (dataLength > *outLength) return ZB_RSA_LENGTH_ERROR;
  std::memcpy(out, block + separator + 1, dataLength);
  *outLength = static_cast<uint32_t>(dataLength);
  return ZB_RSA_OK;
}

BOOL ZBVerifySignatureBlock(const ZBVerifyRequest* request) {
  if (!request || request->size != sizeof(ZBVerifyRequest) || !request->image || request->length <= 0 ||
      !request->signature || request->signatureLength < ZB_SIGNATURE_LENGTH || !request->key)
    return FALSE;
  uint8_t expected[kDigestLength];
  // Capacity on entry, recovered length afterwards. It must come back as exactly 16, because a
  // shorter result would leave part of expected unset.
  uint32_t expectedLength = sizeof expected;
  if (ZBRsaPublicDecrypt(expected, &expectedLength, request->signature, request->signatureLength, request->key) !=
          ZB_RSA_OK ||
      expectedLength != kDigestLength)
    return FALSE;
  ZBMD5 md5;
  md5.Init();
  md5.Update(request->image, static_cast<uint32_t>(request->length));
  uint8_t digest[kDigestLength];
  md5.Final(digest);
  return std::memcmp(digest, expected, kDigestLength) == 0;
}
