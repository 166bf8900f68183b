// The trusted list in sl.db of a staged program folder, byte for byte against a hand-made file
// (ANSI code page 936), the legacy sl.xml import, and the Base64 coder underneath.
#include <gtest/gtest.h>

#include "Base64Code.h"
#include "ProtectSettings.h"
#include "TrustList.h"
#include "golden.h"

namespace {

using zyntest::Exists;
using zyntest::ReadBytes;
using linkstest::ReadGolden;
using zyntest::WriteBytes;

// data/sl.db was made with:
//   python3 -c 'import base64; open("sl.db","wb").write(b"".join(base64.b64encode(b if len(b)==4
//   else b+b"\0")+b"\r\n"
//     for b in (e.encode("gbk") for e in [".exe","C:\\a.txt","C:\\病毒\\","abc","abcde"])))'
const CTrustList::EntryMap kGoldenEntries = {
    {L".exe", kTrustExtension},  // 4 ANSI bytes: stored without its NUL
    {L"C:\\a.txt", kTrustFile},
    {L"C:\\\x75c5\x6bd2\\",
     kTrustFolder},          // C:\病毒\ (two characters, four ANSI bytes, plus three)
    {L"abc", kTrustFile},    // 3 bytes: stored as 4 with the NUL, read back as 3
    {L"abcde", kTrustFile},  // 5 bytes and the NUL
};

std::wstring Path(const CString& path) { return static_cast<LPCWSTR>(path); }

class TrustListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteFileW(GetTrustListPath());
    DeleteFileW(GetLegacyTrustListPath());
  }
};

TEST(Base64CodeTest, EncodesAndDecodesTheStandardAlphabet) {
  const CBase64Code base64;
  const struct {
    const char* bytes;
    const char* text;
  } cases[] = {
      {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"\xff\xfe\xfd\xfc", "//79/A=="}};
  for (const auto& c : cases) {
    char text[16] = {};
    const int length = static_cast<int>(strlen(c.bytes));
    EXPECT_EQ(base64.Encode(reinterpret_cast<const uint8_t*>(c.bytes), length, text, sizeof(text)),
              static_cast<int>(strlen(c.text)));
    EXPECT_STREQ(text, c.text);
    uint8_t bytes[16] = {};
    base64.Decode(c.text, static_cast<int>(strlen(c.text)), bytes, sizeof(bytes));
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes), c.bytes);
  }
}

TEST(Base64CodeTest, RefusesWhatDoesNotFitAndStopsOutsideTheAlphabet) {
  const CBase64Code base64;
  char text[5];
  EXPECT_EQ(base64.Encode(reinterpret_cast<const uint8_t*>("abc"), 3, text, 5), 4);
  EXPECT_EQ(base64.Encode(reinterpret_cast<const uint8_t*>("abc"), 3, text, 4),
            1);  // no room for the NUL

  uint8_t bytes[8] = {};
  EXPECT_EQ(base64.Decode("  YWJjZA", 8, bytes, sizeof(bytes)),
            4);  // white space skipped, 2-symbol tail
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes), "abcd");
  EXPECT_EQ(base64.Decode("YWJj!YWJj", 9, bytes, sizeof(bytes)), 3);
  EXPECT_EQ(base64.Decode("YWJjZGVm", 8, bytes, 6), 2);  // six bytes and the NUL need 7
  const std::string tooLong(1021, 'A');
  EXPECT_EQ(base64.Decode(tooLong.c_str(), 1021, bytes, sizeof(bytes)), 1);
  const std::string longest(1020, 'A');
  std::vector<uint8_t> out(800);
  EXPECT_EQ(base64.Decode(longest.c_str(), 1020, out.data(), 800), 765);
}

TEST_F(TrustListTest, SaveWritesTheGoldenFileAndLoadReadsItBack) {
  CTrustList list(FALSE);
  for (auto it = kGoldenEntries.rbegin(); it != kGoldenEntries.rend(); ++it)
    EXPECT_TRUE(list.Add(it->first, it->second));
  EXPECT_TRUE(list.Save());
  EXPECT_EQ(ReadBytes(Path(GetTrustListPath())), ReadGolden("sl.db"));

  const CTrustList loaded(TRUE);
  EXPECT_EQ(loaded.Entries(), kGoldenEntries);
  EXPECT_EQ(loaded.Lookup().count(L"ABCDE"), 1u);
}

TEST_F(TrustListTest, LineWithoutLineEndAndUndecodableLinesAreSkipped) {
  // "YWJjZGVmAA==" is "abcdef" and its NUL; "AA==" decodes to the NUL alone.
  WriteBytes(Path(GetTrustListPath()), ReadGolden("sl.db") + "AA==\r\n\r\nYWJjZGVmAA==");
  const CTrustList loaded(TRUE);
  EXPECT_EQ(loaded.Entries(), kGoldenEntries);
}

TEST_F(TrustListTest, CaseIsIgnoredByContainsAddAndRemove) {
  CTrustList list(FALSE);
  EXPECT_TRUE(list.Add(L"C:\\Dir\\File.TXT", kTrustFile));
  EXPECT_TRUE(list.Contains(L"c:\\dir\\file.txt"));
  EXPECT_FALSE(list.Add(L"C:\\DIR\\FILE.txt", kTrustFile));
  EXPECT_EQ(list.Entries().size(), 1u);

  // Removed whatever case it was added with, so that a save leaves it out.
  EXPECT_TRUE(list.Remove(L"c:\\dir\\FILE.TXT"));
  EXPECT_FALSE(list.Contains(L"C:\\Dir\\File.TXT"));
  EXPECT_TRUE(list.Entries().empty());
  EXPECT_TRUE(list.Remove(L"C:\\never\\added"));

  EXPECT_TRUE(list.Add(L".exe", kTrustExtension));
  EXPECT_TRUE(list.Save());
  ASSERT_TRUE(Exists(Path(GetTrustListPath())));
  list.Remove(L".EXE");
  EXPECT_TRUE(list.Save());  // empty: the file goes
  EXPECT_FALSE(Exists(Path(GetTrustListPath())));
  EXPECT_TRUE(CTrustList(TRUE).Entries().empty());
}

TEST_F(TrustListTest, KindFollowsTheText) {
  EXPECT_EQ(TrustListKindOf(L".exe"), kTrustExtension);
  EXPECT_EQ(TrustListKindOf(L"C:\\Windows\\"), kTrustFolder);
  EXPECT_EQ(TrustListKindOf(L"C:\\a.exe"), kTrustFile);
  EXPECT_EQ(TrustListKindOf(L""), kTrustFile);
}

// The legacy list in UTF-8 XML, with the golden file's entries.
const char kLegacyXml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<list><i>abcde</i><i>C:\\\xe7\x97\x85"
    "\xe6\xaf\x92\\</i><i>.exe</i><i>abc</i><i>C:\\a.txt</i></list>\r\n";

TEST_F(TrustListTest, LegacyXmlIsImportedOnceIntoSlDb) {
  WriteBytes(Path(GetLegacyTrustListPath()), kLegacyXml);
  const CTrustList imported(TRUE);
  EXPECT_EQ(imported.Entries(), kGoldenEntries);
  EXPECT_EQ(ReadBytes(Path(GetTrustListPath())), ReadGolden("sl.db"));
  EXPECT_FALSE(Exists(Path(GetLegacyTrustListPath())));
}

TEST_F(TrustListTest, LegacyXmlIsIgnoredBesideSlDb) {
  WriteBytes(Path(GetTrustListPath()), "LmV4ZQ==\r\n");  // ".exe"
  WriteBytes(Path(GetLegacyTrustListPath()), kLegacyXml);
  const CTrustList loaded(TRUE);
  EXPECT_EQ(loaded.Entries(), (CTrustList::EntryMap{{L".exe", kTrustExtension}}));
  EXPECT_TRUE(Exists(Path(GetLegacyTrustListPath())));
}

}  // namespace
