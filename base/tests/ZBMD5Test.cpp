// MD5 against RFC 1321's test suite and the platform's MD5; the MD5 of whole files.
#include <gtest/gtest.h>

#include <string>

#include "PeFixture.h"
#include "ZBMD5.h"
#include "ZBTestSupport.h"

using zbtest::Bytes;
using zbtest::Digest;

namespace {

std::string Hex(const BYTE* digest) {
  std::string out;
  // Two hex digits and the ending zero.
  char part[3];
  for (DWORD i = 0; i < ZBMD5::kDigestSize; ++i) {
    snprintf(part, sizeof(part), "%02x", digest[i]);
    out += part;
  }
  return out;
}

std::string Md5Hex(const std::string& text) {
  ZBMD5 md5;
  md5.Update(text.data(), static_cast<DWORD>(text.size()));
  BYTE digest[16];
  md5.Final(digest);
  return Hex(digest);
}

Bytes Pattern(size_t size) {
  Bytes bytes(size);
  // The bytes depend on the index alone, so a longer pattern begins with the shorter one. Index 1
  // gives 7919 >> 3 = 989, whose low byte is 0xDD.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>((i * 7919) >> 3);
  return bytes;
}

}  // namespace

TEST(ZBMD5, Rfc1321TestSuite) {
  // The lengths matter as well: the 62-character text leaves no room for the padding in its
  // 64-byte block and needs a second one, and the 80-character text is a full block and 16 bytes.
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(Md5Hex(c.first), c.second) << c.first;
}

TEST(ZBMD5, PiecewiseFeedingGivesTheSameDigest) {
  const Bytes data = Pattern(1000);
  // Pieces just below, at and above the 64-byte block test the carrying over of partial blocks.
  // With 64 the 1000 bytes make 15 full pieces and a last one of 40.
  for (DWORD piece : {1u, 3u, 63u, 64u, 65u, 200u}) {
    ZBMD5 md5;
    for (size_t at = 0; at < data.size(); at += piece) {
      const DWORD length = static_cast<DWORD>(std::min<size_t>(piece, data.size() - at));
      md5.Update(data.data() + at, length);
      // An empty update between the pieces must leave the held bytes and the length as they are.
      md5.Update(data.data(), 0);
    }
    BYTE digest[16];
    md5.Final(digest);
    EXPECT_EQ(zbtest::ToDigest(digest), zbtest::ReferenceMd5(data)) << piece;
  }
}

// Two digests fed side by side give what each gives alone, whatever their lengths and the bytes
// each held before.
TEST(ZBMD5, PairedFeedingGivesEachDigest) {
  const Bytes data = Pattern(5000);
  // Held bytes go in first through Update; the lengths are what UpdatePair then adds. In the third
  // case one digest needs 59 bytes to finish its block while the other starts on a boundary; in
  // the sixth, one gets nothing at all. Held plus length must stay within the 5000 bytes of data,
  // the largest sum here being 17 + 4900.
  struct Case {
    DWORD heldOne, lengthOne, heldTwo, lengthTwo;
  } cases[] = {
      {0, 4096, 0, 4096}, {0, 4096, 0, 1000}, {5, 4096, 0, 4096}, {0, 3000, 63, 4000},
      {10, 20, 30, 40},   {0, 0, 0, 640},     {64, 128, 1, 63},   {17, 4900, 33, 100},
  };
  for (const Case& c : cases) {
    ZBMD5 one, two;
    one.Update(data.data(), c.heldOne);
    two.Update(data.data(), c.heldTwo);
    ZBMD5::UpdatePair(one, data.data() + c.heldOne, c.lengthOne, two, data.data() + c.heldTwo, c.lengthTwo);
    BYTE digest[16];
    one.Final(digest);
    // The paired bytes continue where the held ones stopped, so the reference is the digest of one
    // unbroken prefix.
    EXPECT_EQ(zbtest::ToDigest(digest), zbtest::ReferenceMd5(Bytes(data.begin(), data.begin() + c.heldOne + c.lengthOne)))
        << c.heldOne << " " << c.lengthOne;
    two.Final(digest);
    EXPECT_EQ(zbtest::ToDigest(digest), zbtest::ReferenceMd5(Bytes(data.begin(), data.begin() + c.heldTwo + c.lengthTwo)))
        << c.heldTwo << " " << c.lengthTwo;
  }
}

TEST(ZBMD5, HashFileReadsWholeFilesOfAnySize) {
  // The sizes lie around 32768, and 100000 is three times that with 1696 bytes left over. An empty
  // file must succeed as well.
  for (size_t size : {0u, 1u, 32767u, 32768u, 32769u, 100000u}) {
    const Bytes data = Pattern(size);
    zbtest::TempFile file(data);
    const ZynKernelHandle handle(ZBOpenForRead(file.Path().c_str()));
    SetFilePointer(handle.Get(), 17, nullptr, FILE_BEGIN);  // read from the start whatever the position
    BYTE digest[16] = {};
    ASSERT_TRUE(ZBMD5::HashFile(handle.Get(), digest)) << size;
    EXPECT_EQ(zbtest::ToDigest(digest), zbtest::ReferenceMd5(data)) << size;
    // The position ends at the file size, which shows that the file was read to its end.
    EXPECT_EQ(SetFilePointer(handle.Get(), 0, nullptr, FILE_CURRENT), size);
  }
}

TEST(ZBMD5, HashFileReportsReadFailures) {
  zbtest::TempFile file(Pattern(10));
  // The handle is valid but has no read right, so the failure comes from the read itself with
  // access denied.
  HANDLE writeOnly = CreateFileW(file.Path().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writeOnly, INVALID_HANDLE_VALUE);
  // A marker in the first byte, to show below that a failed call leaves the caller's buffer alone.
  BYTE digest[16] = {0x55};
  EXPECT_FALSE(ZBMD5::HashFile(writeOnly, digest));
  // Closing the handle before looking at the error does no harm, because the thread's record keeps
  // the code.
  CloseHandle(writeOnly);
  const auto error = zbtest::LastError();
  EXPECT_EQ(error.kind, ZBE_SYS);
  EXPECT_EQ(error.code, ERROR_ACCESS_DENIED);
  EXPECT_EQ(error.message.rfind(L"读文件失败--", 0), 0u);
  EXPECT_EQ(digest[0], 0x55);  // not written
}
