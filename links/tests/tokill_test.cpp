// ToKill.dat in a staged program folder: written byte for byte as a hand-made file (ANSI code
// page 936) and read back as the service reads it.
#include <gtest/gtest.h>

#include "ToKillList.h"
#include "golden.h"

namespace {

using zyntest::ReadBytes;
using linkstest::ReadGolden;
using zyntest::WriteBytes;

// data/ToKill.dat was made with:
//   open("ToKill.dat","wb").write("[Path]\r\n0=C:\\测试\\a.exe\r\n1=D:\\b.dll\r\n[Virus]\r\n0=Win32.Virut\r\n"
//        "1=木马.Gen\r\n[Count]\r\nFile=1\r\n".encode("gbk"))
const wchar_t kFirstPath[] = L"C:\\\x6d4b\x8bd5\\a.exe";  // C:\测试\a.exe
const wchar_t kTrojan[] = L"\x6728\x9a6c.Gen";            // 木马.Gen

std::wstring Path(const CString& path) { return static_cast<LPCWSTR>(path); }

class ToKillTest : public ::testing::Test {
 protected:
  void SetUp() override { DeleteFileW(GetToKillListPath()); }
  void TearDown() override { DeleteFileW(GetToKillListPath()); }
};

TEST_F(ToKillTest, WriterProducesTheGoldenFile) {
  CToKillListWriter writer(GetToKillListPath());
  EXPECT_TRUE(writer.Add(kFirstPath, L"Win32.Virut"));
  EXPECT_FALSE(writer.Add(kFirstPath, L"Trojan.Second"));  // same file again: written once
  EXPECT_TRUE(writer.Add(L"D:\\b.dll", kTrojan));
  EXPECT_TRUE(writer.Finish());
  EXPECT_EQ(ReadBytes(Path(GetToKillListPath())), ReadGolden("ToKill.dat"));
}

TEST_F(ToKillTest, ReaderTakesEntriesZeroToTheCount) {
  WriteBytes(Path(GetToKillListPath()), ReadGolden("ToKill.dat"));
  const std::vector<ToKillEntry> entries = ReadToKillList(GetToKillListPath());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].path, kFirstPath);
  EXPECT_EQ(entries[0].threat, L"Win32.Virut");
  EXPECT_EQ(entries[1].path, L"D:\\b.dll");
  EXPECT_EQ(entries[1].threat, kTrojan);
}

TEST_F(ToKillTest, EmptyListAndOddCounts) {
  CToKillListWriter writer(GetToKillListPath());
  EXPECT_TRUE(writer.Finish());
  EXPECT_EQ(ReadBytes(Path(GetToKillListPath())), "[Count]\r\nFile=\r\n");

  const struct {
    const char* file;
    size_t entries;
  } cases[] = {
      {"[Count]\r\nFile=\r\n", 1},                    // empty count: entry 0 (absent, read empty)
      {"[Path]\r\n0=a\r\n", 1},                       // no count at all
      {"[Count]\r\nFile=-5\r\n", 1},                  // negative
      {"[Path]\r\n2=c\r\n[Count]\r\nFile=2\r\n", 3},  // keys 0 and 1 absent: empty entries
      {"[Count]\r\nFile=2000000000\r\n", kMaxToKillEntries},  // bounded
  };
  for (const auto& c : cases) {
    WriteBytes(Path(GetToKillListPath()), c.file);
    const std::vector<ToKillEntry> entries = ReadToKillList(GetToKillListPath());
    ASSERT_EQ(entries.size(), c.entries) << c.file;
    EXPECT_TRUE(entries[0].threat.IsEmpty()) << c.file;
  }
  WriteBytes(Path(GetToKillListPath()), "[Path]\r\n2=c\r\n[Count]\r\nFile=2\r\n");
  EXPECT_EQ(ReadToKillList(GetToKillListPath())[2].path, L"c");
}

}  // namespace
