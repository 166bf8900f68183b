/*
 * Supplies the RSA key that the tests use as the maker's and builds PE images signed with it.
 * TestKey::Instance sets the key up on first use, from a public record file or by generating a
 * pair; a loaded record can verify but not sign. MakerSignedImage builds an image around a
 * placeholder, hashes the part before the resource directory and puts the signature where the
 * placeholder was. CryptoAPI delivers numbers little-endian, so they are reversed to the
 * big-endian form used elsewhere here. Failures are thrown as std::runtime_error.
 */
#include "ZBTestKey.h"

#include <wincrypt.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "ZBBigNum.h"
#include "ZBMD5.h"

namespace zbtest {

namespace {

// Walks from p + n down to p, so the last byte comes first.
Bytes Reversed(const BYTE* p, size_t n) {
  return Bytes(std::reverse_iterator<const BYTE*>(p + n), std::reverse_iterator<const BYTE*>(p));
}

ZBBigNum Number(const Bytes& bigEndian) {
  ZBBigNum n;
  if (!n.FromBigEndian(bigEndian.data(), bigEndian.size())) throw std::runtime_error("number too large");
  return n;
}

}  // namespace

TestKey& TestKey::Instance() {
  // Initialised once, even if several threads arrive together, and destroyed at program exit.
  static TestKey key;
  return key;
}

TestKey::TestKey() {
  // Lets a later process check files signed by an earlier one, whose private key is gone.
  const char* file = std::getenv("ZYN_MAKER_KEY_FILE");
  if (file && *file) {
    const Bytes record = ReadWholeFile(std::wstring(file, file + strlen(file)));
    // The file is the bare structure with no header, so its size is the one thing that can be
    // checked.
    if (record.size() != sizeof m_public) throw std::runtime_error("bad key record file");
    memcpy(&m_public, record.data(), sizeof m_public);
    return;
  }
  // The key length goes in the upper 16 bits of the flags. The key must be exportable for the
  // private blob read below, and CRYPT_VERIFYCONTEXT keeps it out of any stored key container.
  if (!CryptAcquireContextW(&m_provider, nullptr, MS_ENHANCED_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) ||
      !CryptGenKey(m_provider, AT_SIGNATURE, (1024u << 16) | CRYPT_EXPORTABLE, &m_key))
    throw std::runtime_error("no RSA key");
  DWORD size = 0;
  // With no buffer, the call only reports the size needed.
  CryptExportKey(m_key, 0, PRIVATEKEYBLOB, 0, nullptr, &size);
  Bytes blob(size);
  if (!CryptExportKey(m_key, 0, PRIVATEKEYBLOB, 0, blob.data(), &size)) throw std::runtime_error("export failed");
  // BLOBHEADER, RSAPUBKEY, then modulus, two primes, two exponents, coefficient, private
  // exponent, all little-endian.
  const auto* rsa = reinterpret_cast<const RSAPUBKEY*>(blob.data() + sizeof(BLOBHEADER));
  const BYTE* modulus = blob.data() + sizeof(BLOBHEADER) + sizeof(RSAPUBKEY);
  m_modulus = Reversed(modulus, 128);
  // Five 64-byte fields follow the 128-byte modulus, so the private exponent starts 128 + 320 =
  // 448 bytes after the modulus does.
  m_privateExponent = Reversed(modulus + 128 + 5 * 64, 128);
  m_public.bits = static_cast<uint16_t>(rsa->bitlen);
  memcpy(m_public.modulus, m_modulus.data(), 128);
  // Stores the exponent big-endian at the end of its field: 65537 puts 1 in bytes 127 and 125, and
  // 0 in bytes 126 and 124.
  for (int i = 0; i < 4; ++i) m_public.exponent[127 - i] = static_cast<BYTE>(rsa->pubexp >> (8 * i));
}

TestKey::~TestKey() {
  // The key goes first because it belongs to the provider.
  if (m_key) CryptDestroyKey(m_key);
  if (m_provider) CryptReleaseContext(m_provider, 0);
}

// Signs a digest computed elsewhere by setting it as the hash's value, so no data is hashed here.
// CRYPT_NOHASHOID leaves the algorithm identifier out of the padding.
Bytes TestKey::SignDigest(const BYTE digest[16]) const {
  HCRYPTHASH hash = 0;
  BYTE signature[128];
  DWORD size = sizeof signature;
  const bool ok = CryptCreateHash(m_provider, CALG_MD5, 0, 0, &hash) &&
                  CryptSetHashParam(hash, HP_HASHVAL, digest, 0) &&
                  CryptSignHashW(hash, AT_SIGNATURE, nullptr, CRYPT_NOHASHOID, signature, &size);
  if (hash) CryptDestroyHash(hash);
  if (!ok || size != sizeof signature) throw std::runtime_error("signing failed");
  return Reversed(signature, size);
}

// Raises the block to the private exponent with no padding added, so a test can sign a block laid
// out to its own wishes. The result fills 128 bytes.
Bytes TestKey::RawSign(const Bytes& block) const {
  ZBBigNum result;
  if (!ZBBigNum::ModExp(Number(block), Number(m_privateExponent), Number(m_modulus), result))
    throw std::runtime_error("modexp failed");
  Bytes out(128);
  result.ToBigEndian(out.data(), out.size());
  return out;
}

// Hashes the file from its start up to the resource directory. The checksum and the certificate
// table entry are zeroed in a copy first, because signing the file afterwards changes both. The
// offsets are those of a 32-bit PE header.
Bytes MakerDigest(const Bytes& image) {
  Bytes copy = image;
  const DWORD nt = Peek<DWORD>(copy, 60);
  Poke<DWORD>(copy, nt + 88, 0);
  Poke<ULONGLONG>(copy, nt + 152, 0);
  // The resource directory's RVA mapped through the section table.
  const DWORD rva = Peek<DWORD>(copy, nt + 136);
  const WORD sections = Peek<WORD>(copy, nt + 6);
  const DWORD table = nt + 24 + Peek<WORD>(copy, nt + 20);
  DWORD offset = 0;
  for (WORD i = 0; i < sections; ++i) {
    const DWORD va = Peek<DWORD>(copy, table + 40 * i + 12);
    const DWORD size = Peek<DWORD>(copy, table + 40 * i + 8);
    // A section at RVA 0x3000 with raw data at 0x800 maps RVA 0x3010 to 0x810. Zero can stand for
    // "not found" because the headers occupy the file's start.
    if (rva >= va && rva < va + size) offset = Peek<DWORD>(copy, table + 40 * i + 20) + (rva - va);
  }
  if (offset == 0) throw std::runtime_error("no resource directory");
  ZBMD5 md5;
  md5.Update(copy.data(), offset);
  Bytes digest(16);
  md5.Final(digest.data());
  return digest;
}

Bytes MakerPlaceholder() {
  Bytes placeholder(128);
  // 128 different byte values, a run unlikely to turn up elsewhere in the image.
  for (size_t i = 0; i < placeholder.size(); ++i) placeholder[i] = static_cast<BYTE>(0xA5 ^ i);
  return placeholder;
}

// The placeholder is as long as the signature, so the image keeps its size and layout. It also
// lies past the hashed part, so writing the signature does not change the digest just signed.
void SignMakerResource(Bytes& image, const Bytes& placeholder) {
  const auto at = std::search(image.begin(), image.end(), placeholder.begin(), placeholder.end());
  if (at == image.end()) throw std::runtime_error("placeholder not found");
  const Bytes digest = MakerDigest(image);
  const Bytes signature = TestKey::Instance().SignDigest(digest.data());
  std::copy(signature.begin(), signature.end(), at);
}

Bytes MakerImage(size_t resourceSize, PeOffsets* offsets) {
  PeBuilder pe;
  pe.AddSection(".text", IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_MEM_READ, Bytes(0x300, 0xC3));
  pe.SetEntry(0, 0);
  Bytes data = MakerPlaceholder();
  // The size must be at least 128: anything less cuts the placeholder, and SignMakerResource then
  // cannot find it.
  data.resize(resourceSize, 0x11);
  pe.AddResource(WORD{10}, ZB_SIGNATURE_RESOURCE_ID, 1033, data);
  pe.AddResource(WORD{10}, 100, 1033, Bytes(40, 0x22));
  Bytes image = pe.Build();
  if (offsets) *offsets = pe.Offsets();
  return image;
}

Bytes MakerSignedImage() {
  Bytes image = MakerImage();
  SignMakerResource(image, MakerPlaceholder());
  return image;
}

}  // namespace zbtest
