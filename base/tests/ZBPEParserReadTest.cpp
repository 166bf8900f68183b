// Windowed reading: what each request costs in file reads, and the whole-file digest.
#include <gtest/gtest.h>

#include <random>

#include "ParsedImage.h"
#include "ZBTestSupport.h"

using namespace zbtest;

namespace {

constexpr DWORD kFileSize = 300000;

// A DOS program (its e_lfanew beyond the file): Open stops after reading the DOS header, with
// the parser's window holding the file's first 65,536 bytes.
Bytes LargeDosFile() {
  Bytes bytes(kFileSize);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i * 31 + (i >> 9));
  Poke<WORD>(bytes, 0, IMAGE_DOS_SIGNATURE);
  Poke<LONG>(bytes, 60, 0x7FFFFF00);
  return bytes;
}

DWORD FilePosition(HANDLE file) { return SetFilePointer(file, 0, nullptr, FILE_CURRENT); }

}  // namespace

TEST(ZBPEParserRead, WindowServesSmallRequestsAndHashesGapsInOrder) {
  const Bytes bytes = LargeDosFile();
  ParsedImage image(bytes);
  ASSERT_EQ(image.parser.GetFormat(), ZBPE_DOS);
  HANDLE file = image.handle.Get();
  EXPECT_EQ(FilePosition(file), 65536u);  // the DOS header read filled the window

  BYTE buffer[16];
  ASSERT_TRUE(image.parser.ReadCached(buffer, 0, 10));
  ASSERT_TRUE(image.parser.ReadCached(buffer, 100, 16));
  EXPECT_EQ(FilePosition(file), 65536u);  // served from the window
  EXPECT_EQ(memcmp(buffer, &bytes[100], 16), 0);

  // Hashing reads the gap [65,536, 200,000) before the window is refilled from 200,000.
  ASSERT_TRUE(image.parser.ReadCached(buffer, 200000, 16));
  EXPECT_EQ(FilePosition(file), 200000u + 65536u);
  EXPECT_EQ(memcmp(buffer, &bytes[200000], 16), 0);

  // A request that starts in the window and runs past its end.
  ASSERT_TRUE(image.parser.ReadCached(buffer, 265530, 12));
  EXPECT_EQ(memcmp(buffer, &bytes[265530], 12), 0);

  // Next-offset reads continue after the previous request.
  DWORD read = 0;
  ASSERT_TRUE(image.parser.Read(buffer, 4, ZB_READ_NEXT, &read));
  EXPECT_EQ(read, 4u);
  EXPECT_EQ(memcmp(buffer, &bytes[265542], 4), 0);

  BYTE digest[16];
  ASSERT_TRUE(image.parser.GetFileMd5(digest));
  EXPECT_EQ(ToDigest(digest), ReferenceMd5(bytes));
}

TEST(ZBPEParserRead, LargeRequestsBypassTheWindowAndLeaveTheirTailInIt) {
  const Bytes bytes = LargeDosFile();
  ParsedImage image(bytes, FALSE);
  std::vector<BYTE> big(100000);
  ASSERT_TRUE(image.parser.ReadCached(big.data(), 150000, 100000));
  EXPECT_EQ(memcmp(big.data(), &bytes[150000], big.size()), 0);
  const DWORD after = FilePosition(image.handle.Get());
  EXPECT_EQ(after, 250000u);
  BYTE buffer[32];
  ASSERT_TRUE(image.parser.ReadCached(buffer, 250000 - 65536, 32));  // the tail's first bytes
  ASSERT_TRUE(image.parser.ReadCached(buffer, 249990, 10));
  EXPECT_EQ(FilePosition(image.handle.Get()), after);
  EXPECT_EQ(memcmp(buffer, &bytes[249990], 10), 0);
  // A request that ends inside the window but starts before it.
  ASSERT_TRUE(image.parser.ReadCached(big.data(), 184000, 1000));
  EXPECT_EQ(memcmp(big.data(), &bytes[184000], 1000), 0);
}

TEST(ZBPEParserRead, RequestsAreBoundedByTheFile) {
  const Bytes bytes = LargeDosFile();
  ParsedImage image(bytes);
  BYTE buffer[4];
  EXPECT_TRUE(image.parser.ReadCached(buffer, kFileSize - 1, 1));
  EXPECT_EQ(buffer[0], bytes.back());
  EXPECT_FALSE(image.parser.ReadCached(buffer, kFileSize - 1, 2));
  EXPECT_EQ(Utf8(LastError().message), Utf8(L"文件缺失"));
  EXPECT_FALSE(image.parser.Read(buffer, 4, ZB_READ_NEXT, nullptr));  // the failed request moved it on
  EXPECT_FALSE(image.parser.ReadCached(buffer, ~0ULL - 1, 4));        // no wrap-around
  EXPECT_TRUE(image.parser.ReadCached(buffer, kFileSize, 0));
}

TEST(ZBPEParserRead, FileDigestIsTheSameWhateverTheReadsBefore) {
  const Bytes bytes = LargeDosFile();
  const Digest expected = ReferenceMd5(bytes);
  std::mt19937 random(1234);
  for (int round = 0; round < 8; ++round) {
    ParsedImage image(bytes, round % 2);
    std::vector<BYTE> buffer(120000);
    for (int i = 0; i < round * 3; ++i) {
      const DWORD length = random() % (round > 4 ? 120000 : 3000) + 1;
      const DWORD offset = random() % (kFileSize - length);
      ASSERT_TRUE(image.parser.ReadCached(buffer.data(), offset, length));
      ASSERT_EQ(memcmp(buffer.data(), &bytes[offset], length), 0);
    }
    BYTE digest[16];
    ASSERT_TRUE(image.parser.GetFileMd5(digest));
    EXPECT_EQ(ToDigest(digest), expected) << round;
    ASSERT_TRUE(image.parser.GetFileMd5(digest));  // asking twice gives it again
    EXPECT_EQ(ToDigest(digest), expected) << round;
  }
}
