// The maker signature resource check: PKCS #1 v1.5 block rules, the signature block, and the
// resource read out of real files on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "PeFixture.h"
#include "ZBTestKey.h"
#include "ZBTestSupport.h"
#include "ZBSignature.h"

using namespace zbtest;

namespace {

// Checks RSA signatures at three levels: the decrypted padding block, a signature over bytes in
// memory, and the signature resource of a file on disk. The test key signs either a digest, for
// valid signatures, or a hand-made block as it stands, for malformed ones. The public half
// returned here then goes to the code under test. Valid input is checked first, and refused cases
// mostly alter a single aspect of it.
const ZBRsaPublicKey& Key() { return TestKey::Instance().Public(); }

// 00 01 <padding> 00 <data>, 128 bytes.
Bytes Block(const Bytes& padding, const Bytes& data, BYTE type = 0x01) {
  // Padding and data must add up to 125 bytes, because three bytes are fixed: 109 + 16, 8 + 117
  // and 106 + 17 all do. The resize would otherwise fill up with 0x5A or cut the data.
  Bytes block = {0x00, type};
  block.insert(block.end(), padding.begin(), padding.end());
  block.push_back(0x00);
  block.insert(block.end(), data.begin(), data.end());
  block.resize(128, 0x5A);
  return block;
}

// Joins raw pieces for blocks that Block() can't express, as it always inserts a separator.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes Digest16() {
  Bytes d(16);
  for (int i = 0; i < 16; ++i) d[i] = static_cast<BYTE>(0x10 + i);
  return d;
}

uint32_t Decrypt(const Bytes& signature, Bytes* data) {
  BYTE out[128];
  // The length goes in as the buffer's capacity and comes out as the number of bytes recovered.
  // The data is copied only on success.
  uint32_t length = sizeof out;
  const uint32_t rc =
      ZBRsaPublicDecrypt(out, &length, signature.data(), static_cast<uint32_t>(signature.size()), &Key());
  if (rc == ZB_RSA_OK && data) data->assign(out, out + length);
  return rc;
}

TEST(ZBRsaPublicDecrypt, ProviderSignatureGivesTheDigest) {
  const Bytes digest = Digest16();
  Bytes data;
  ASSERT_EQ(ZB_RSA_OK, Decrypt(TestKey::Instance().SignDigest(digest.data()), &data));
  // The recovered data is the bare 16-byte digest, with no algorithm identifier in front of it.
  EXPECT_EQ(digest, data);
}

TEST(ZBRsaPublicDecrypt, BlockRules) {
  const Bytes ff109(109, 0xFF);  // 128 - 3 - 16 bytes of padding around a 16-byte digest
  Bytes oneBad = ff109;
  oneBad[50] = 0xFE;
  // At least eight padding bytes are required, so 117 data bytes (128 - 11) are the most a block
  // can carry. A separator in the last byte leaves no data and is refused as well: 2 + 125 + 1 =
  // 128.
  struct Case {
    const char* what;
    Bytes block;
    uint32_t rc;
    size_t dataLength;
  } cases[] = {
      {"valid", Block(ff109, Digest16()), ZB_RSA_OK, 16},
      {"eight padding bytes", Block(Bytes(8, 0xFF), Bytes(117, 0x33)), ZB_RSA_OK, 117},
      {"seven padding bytes", Block(Bytes(7, 0xFF), Bytes(118, 0x33)), ZB_RSA_DATA_ERROR, 0},
      {"a padding byte not 0xFF", Block(oneBad, Digest16()), ZB_RSA_DATA_ERROR, 0},
      {"block type 2", Block(ff109, Digest16(), 0x02), ZB_RSA_DATA_ERROR, 0},
      {"no separator", Concat({{0x00, 0x01}, Bytes(126, 0xFF)}), ZB_RSA_DATA_ERROR, 0},
      {"separator in the last byte", Concat({{0x00, 0x01}, Bytes(125, 0xFF), {0x00}}), ZB_RSA_DATA_ERROR, 0},
      {"leading byte not zero", Concat({{0x01, 0x01}, Bytes(126, 0xFF)}), ZB_RSA_DATA_ERROR, 0},
  };
  for (const Case& c : cases) {
    Bytes data;
    EXPECT_EQ(c.rc, Decrypt(TestKey::Instance().RawSign(c.block), &data)) << c.what;
    if (c.rc == ZB_RSA_OK) {
      EXPECT_EQ(c.dataLength, data.size()) << c.what;
    }
  }
}

TEST(ZBRsaPublicDecrypt, LengthAndRange) {
  EXPECT_EQ(ZB_RSA_LENGTH_ERROR, Decrypt(Bytes(129, 0x01), nullptr));
  // The signature is a number that must be below the modulus. These inputs have the right length,
  // so the range rule is what refuses them.
  Bytes modulus(Key().modulus, Key().modulus + 128);
  EXPECT_EQ(ZB_RSA_DATA_ERROR, Decrypt(modulus, nullptr)) << "c equal to the modulus";
  EXPECT_EQ(ZB_RSA_DATA_ERROR, Decrypt(Bytes(128, 0xFF), nullptr)) << "c above the modulus";
  // Recovered data larger than the caller's buffer is refused, not copied.
  const Bytes signature = TestKey::Instance().RawSign(Block(Bytes(8, 0xFF), Bytes(117, 0x33)));
  BYTE out[16];
  // The block carries 117 bytes and the buffer holds 16.
  uint32_t length = sizeof out;
  EXPECT_EQ(ZB_RSA_LENGTH_ERROR, ZBRsaPublicDecrypt(out, &length, signature.data(), 128, &Key()));
}

TEST(ZBVerifySignatureBlock, DigestMustMatchExactly) {
  Bytes image(1000);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<BYTE>(i * 7);
  const Digest digest = ReferenceMd5(image);
  const Bytes signature = TestKey::Instance().SignDigest(digest.data());
  // The first field is the record's own size, which the check compares. The two lengths belong to
  // the image and the signature.
  ZBVerifyRequest request = {sizeof request, image.data(), 1000, &Key(), signature.data(), 128};
  EXPECT_TRUE(ZBVerifySignatureBlock(&request));

  // A block whose data is the digest plus one byte decrypts but is not 16 bytes long.
  Bytes longer(digest.begin(), digest.end());
  longer.push_back(0);
  // 17 data bytes leave room for 106 of padding: 3 + 106 + 17 = 128. The first 16 match the
  // digest, so only the length check can refuse this block.
  const Bytes notSixteen = TestKey::Instance().RawSign(Block(Bytes(106, 0xFF), longer));
  // Each case changes one field of the valid request.
  const struct {
    const char* what;
    // A plain function pointer takes lambdas without captures, so the odd signature is passed as
    // an argument.
    void (*change)(ZBVerifyRequest&, const Bytes&);
  } refused[] = {
      {"16 bytes only", [](ZBVerifyRequest& r, const Bytes& other) { r.signature = other.data(); }},
      {"image changed", [](ZBVerifyRequest& r, const Bytes&) { r.length = 999; }},
      {"record size", [](ZBVerifyRequest& r, const Bytes&) { r.size = 20; }},
      {"short signature", [](ZBVerifyRequest& r, const Bytes&) { r.signatureLength = 127; }},
      {"empty image", [](ZBVerifyRequest& r, const Bytes&) { r.length = 0; }},
      {"no key", [](ZBVerifyRequest& r, const Bytes&) { r.key = nullptr; }},
  };
  for (const auto& c : refused) {
    // Working on a copy keeps one case's change out of the next.
    ZBVerifyRequest changed = request;
    c.change(changed, notSixteen);
    EXPECT_FALSE(ZBVerifySignatureBlock(&changed)) << c.what;
  }
  EXPECT_FALSE(ZBVerifySignatureBlock(nullptr));
}

BOOL VerifyFile(const Bytes& image) {
  // The temporary file has to exist until the check returns, as it is opened by path.
  TempFile file(image, L".exe");
  return ZBVerifySignatureResource(file.Path().c_str(), &Key());
}

TEST(ZBVerifySignatureResource, SignedFileAndWhatItCovers) {
  PeOffsets offsets;
  Bytes image = MakerImage(128, &offsets);
  SignMakerResource(image, MakerPlaceholder());
  EXPECT_TRUE(VerifyFile(image));

  const DWORD nt = Peek<DWORD>(image, 60);
  Bytes withCertificate = image;  // an Authenticode table appended later, CheckSum updated
  const DWORD end = static_cast<DWORD>(withCertificate.size());
  withCertificate.resize(end + 0x200, 0x77);
  // In a 32-bit image the certificate entry is at 24 + 96 + 4 * 8 = 152 from the PE header, with
  // its size at 156. CheckSum is at 24 + 64 = 88. A signature must survive changes to all three.
  Poke<DWORD>(withCertificate, nt + 152, end);
  Poke<DWORD>(withCertificate, nt + 156, 0x200);
  Poke<DWORD>(withCertificate, nt + 88, 0x12345678);
  EXPECT_TRUE(VerifyFile(withCertificate));

  Bytes changed = image;
  changed[offsets.sectionRaw[0] + 0x10] ^= 1;  // a byte of the code
  EXPECT_FALSE(VerifyFile(changed));
}

TEST(ZBVerifySignatureResource, RefusedFiles) {
  // One byte below and one above the 128 bytes of a signature.
  Bytes tooShort = MakerImage(127);
  Bytes tooLong = MakerImage(129);
  EXPECT_FALSE(VerifyFile(tooShort));
  EXPECT_FALSE(VerifyFile(tooLong));

  Bytes aboveModulus = MakerImage();
  const Bytes placeholder = MakerPlaceholder();
  auto at = std::search(aboveModulus.begin(), aboveModulus.end(), placeholder.begin(), placeholder.end());
  // The resource keeps its valid length, but 128 bytes of 0xFF form a number above the modulus.
  std::fill(at, at + 128, 0xFF);
  EXPECT_FALSE(VerifyFile(aboveModulus));

  PeBuilder plain;
  plain.AddSection(".text", IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE, Bytes(0x200, 0xC3));
  EXPECT_FALSE(VerifyFile(plain.Build())) << "no resource directory";
  EXPECT_FALSE(VerifyFile(Bytes(4096, 'x'))) << "not a PE file";
  // A path that can't be opened also counts as not verified and gives FALSE.
  EXPECT_FALSE(ZBVerifySignatureResource(L"C:\\no\\such\\file.exe", &Key()));
}

}  // namespace
