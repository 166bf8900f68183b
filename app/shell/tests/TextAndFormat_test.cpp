// The pure rules of the main program: percent-encoding and ANSI text, shortened tip paths, GMT
// times, the quoting of a command's program, the entry-name rule of packages and the checker of
// language formats.
#include <gtest/gtest.h>

#include <string>

#include "ArchiveEntryName.h"
#include "LanguageFormat.h"
#include "MainHelpers.h"
#include "SuiteAddresses.h"
#include "TextConversions.h"

namespace {

// The cast reads the text up to its first null character. As a std::wstring it compares by
// content, and a failed check prints it.
std::wstring W(const CString& text) { return std::wstring(static_cast<LPCWSTR>(text)); }

// The encoder works byte by byte on ANSI text. It is stricter than common URL rules: '-' and '_'
// are encoded too, and a blank becomes %20, not '+'.
TEST(UrlEncodeTest, KeepsLettersDigitsAndDotsAndEncodesEveryOtherByte) {
  EXPECT_EQ(W(UrlEncode("a b.c/d")), L"a%20b.c%2Fd");
  // The cast picks the narrow overload; a null pointer counts as an empty text.
  EXPECT_EQ(W(UrlEncode(static_cast<const char*>(nullptr))), L"");
  EXPECT_EQ(W(UrlEncode("x|y-z_1&=%")), L"x%7Cy%2Dz%5F1%26%3D%25");
  // Bytes above 0x7F are negative where char is signed, so this guards against sign extension:
  // 0xC8 must give %C8 with exactly two digits.
  EXPECT_EQ(W(UrlEncode("\xC8\xF0\x7F")), L"%C8%F0%7F");
  // The bytes expected below exist only in this code page, so the test stops here if another one
  // is active.
  ASSERT_EQ(GetACP(), 936u) << "the test prefix runs in the Chinese ANSI code page";
  // 瑞星 杀毒 in code page 936.
  EXPECT_EQ(W(UrlEncode(CString(L"\x745E\x661F \x6740\x6BD2"))), L"%C8%F0%D0%C7%20%C9%B1%B6%BE");
}

// The last case needs code page 936 as well, where the two characters take two bytes each.
TEST(ToAnsiStringTest, ConvertsInTheAnsiCodePage) {
  EXPECT_EQ(ToAnsiString(CString()), "");
  EXPECT_EQ(ToAnsiString(CString(L"abc")), "abc");
  EXPECT_EQ(ToAnsiString(CString(L"\x6740\x6BD2")), "\xC9\xB1\xB6\xBE");
}

// The limit is inclusive: a path of exactly n characters is shortened, one of n - 1 is refused.
TEST(CompactPathForTipTest, ShortensPathsOfAtLeastTheLength) {
  std::wstring path = L"C:\\" + std::wstring(80, L'f') + L"\\name.exe";  // 3 + 80 + 9 = 92
  // Four more characters go in after the drive root (96 - 92 = 4), which puts the path exactly on
  // the limit.
  path.insert(3, std::wstring(96 - path.size(), L'g'));
  ASSERT_EQ(path.size(), 96u);
  wchar_t out[200] = L"untouched";
  ASSERT_TRUE(CompactPathForTip(path.c_str(), 96, out));
  EXPECT_STREQ(out, L"C:\\...\\name.exe");
  // Dropping the character at index 3 leaves 95, one below the limit.
  const std::wstring shorter = path.substr(0, 3) + path.substr(4);
  EXPECT_FALSE(CompactPathForTip(shorter.c_str(), 96, out));
  // A refused call leaves the buffer alone, so the result of the first call is still there.
  EXPECT_STREQ(out, L"C:\\...\\name.exe");
  // The result is cut to n characters.
  ASSERT_TRUE(CompactPathForTip(L"D:\\folder\\file.txt", 6, out));
  // The full short form would be D:\...\file.txt; its first six characters are the root and the
  // dots.
  EXPECT_STREQ(out, L"D:\\...");
}

TEST(GmtSecondsToSystemTimeTest, CountsFrom1970InUtc) {
  SYSTEMTIME time = {};
  GmtSecondsToSystemTime(0, &time);
  EXPECT_EQ(time.wYear, 1970);
  EXPECT_EQ(time.wMonth, 1);
  EXPECT_EQ(time.wDay, 1);
  // The fields are unsigned, so a sum of zero means that each of them is zero.
  EXPECT_EQ(time.wHour + time.wMinute + time.wSecond, 0);
  // 19675 whole days are 1699920000 seconds; the 80000 left over are 22 h (79200), 13 min (780)
  // and 20 s.
  GmtSecondsToSystemTime(1700000000, &time);  // 2023-11-14 22:13:20
  EXPECT_EQ(time.wYear, 2023);
  EXPECT_EQ(time.wMonth, 11);
  EXPECT_EQ(time.wDay, 14);
  EXPECT_EQ(time.wHour, 22);
  EXPECT_EQ(time.wMinute, 13);
  EXPECT_EQ(time.wSecond, 20);
}

// Windows tries an unquoted command with blanks piece by piece, so C:\Program.exe could start in
// place of the program meant.
TEST(QuoteProgramPathTest, QuotesTheProgramSoThatBlanksNameOneProgram) {
  struct Case {
    const wchar_t* command;
    const wchar_t* quoted;
  };
  // The program ends at an .exe, in any case, that a blank or the end follows, so x.exefile.exe
  // stays whole. Without an .exe it ends at the first blank. Leading blanks go, and a quoted
  // program stays as it is.
  const Case cases[] = {
      {L"C:\\Program Files\\Other AV\\uninst.exe /S", L"\"C:\\Program Files\\Other AV\\uninst.exe\" /S"},
      {L"C:\\Program Files\\Other AV\\UNINST.EXE", L"\"C:\\Program Files\\Other AV\\UNINST.EXE\""},
      {L"MsiExec.exe /X{1234}", L"\"MsiExec.exe\" /X{1234}"},
      {L"\"C:\\a b\\c.exe\" /q", L"\"C:\\a b\\c.exe\" /q"},
      {L"  C:\\tools\\x.exefile.exe -a", L"\"C:\\tools\\x.exefile.exe\" -a"},
      {L"C:\\tools\\setup /remove", L"\"C:\\tools\\setup\" /remove"},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(W(QuoteProgramPath(c.command)), c.quoted) << c.command;
}

TEST(ArchiveEntryNameTest, AcceptsOnlyNamesThatStayInsideTheFolder) {
  // The near misses that must pass: a closing slash, two dots inside a name, a leading dot, and
  // con1, which only begins like a device name.
  const wchar_t* safe[] = {L"Main.xml", L"images/bg.png", L"images\\bg.png", L"a/b/c/", L"a..b.png",
                           L"\x76AE\x80A4/\x56FE.png", L".hidden", L"icon/con1.png"};
  for (const wchar_t* name : safe) EXPECT_TRUE(IsSafeArchiveEntryName(name)) << name;
  const std::wstring tooLong(kMaxArchiveEntryName + 1, L'a');
  // Windows drops dots and blanks at the end of a name, so "..." and ". " are refused like "..". A
  // colon can name a drive or a stream, and device names count in any case and with an extension.
  const wchar_t* unsafe[] = {L"",          L"..\\evil.txt",   L"../evil.txt",   L"a/../../evil.txt",
                             L"a/..",      L"\\abs.txt",      L"/abs.txt",      L"C:\\abs.txt",
                             L"C:abs.txt", L"a/b:stream",     L"...\\x.txt",    L"a/. /x",
                             L"a//b",      L"NUL",            L"images/con.png", L"LPT1.txt",
                             L"com9",      L"a\x01b",         tooLong.c_str()};
  for (const wchar_t* name : unsafe) EXPECT_FALSE(IsSafeArchiveEntryName(name)) << name;

  // The target is the folder plus the entry name, with slashes turned into backslashes.
  CString target;
  ASSERT_TRUE(GetArchiveEntryTarget(L"C:\\skin\\Default", L"images/bg.png", &target));
  EXPECT_EQ(W(target), L"C:\\skin\\Default\\images\\bg.png");
  // The name rule applies here too, so a path into a neighbouring folder gives no target.
  EXPECT_FALSE(GetArchiveEntryTarget(L"C:\\skin\\Default", L"../Other/bg.png", &target));
}

// A language text is used as a printf format, where a wrong conversion would read arguments that
// were not passed. On any mismatch the text comes back unformatted, percent signs included.
TEST(LanguageFormatTest, FormatsOnlyWhenTheConversionsMatchTheArguments) {
  struct Case {
    const wchar_t* format;
    const wchar_t* shown;
  };
  // "VG.Main.Ver" takes the version and the date text.
  const Case version[] = {
      {L"\x7248\x672C %s (%s)", L"\x7248\x672C 1.2.3.4 (2024-05-06)"},
      {L"v%-8s|%ls", L"v1.2.3.4 |2024-05-06"},
      {L"100%% %s %s", L"100% 1.2.3.4 2024-05-06"},
      {L"%s", L"%s"},                // too few conversions: shown plain
      {L"%s %s %s", L"%s %s %s"},    // too many
      {L"%d %s", L"%d %s"},          // a number where a text is passed
      {L"%S %s", L"%S %s"},          // a narrow text
      {L"%hs %s", L"%hs %s"},
      {L"%s %n", L"%s %n"},
      {L"%*s %s", L"%*s %s"},
      {L"%9999s %s", L"%9999s %s"},  // a width of four digits
      {L"%s %s %", L"%s %s %"},
      {L"%p %s", L"%p %s"},
  };
  // Wide literals and CString values both count as text arguments, so two wide string conversions
  // are needed.
  for (const Case& c : version)
    EXPECT_EQ(W(FormatLanguageText(c.format, {L"1.2.3.4", CString(L"2024-05-06")})), c.shown) << c.format;
  // "Info.LastScanDate" takes year, month, day and the age in days.
  const Case date[] = {
      {L"%d\x5E74%d\x6708%d\x65E5 (%d)", L"2024\x5E74" L"5\x6708" L"6\x65E5 (12)"},
      {L"%04d-%02d-%02d +%u %%", L"2024-05-06 +12 %"},
      {L"%x.%X.%o.%i", L"7e8.5.6.12"},
      {L"%ld/%hd/%d/%d", L"2024/5/6/12"},
      {L"%I64d %d %d %d", L"%I64d %d %d %d"},
      {L"%lld %d %d %d", L"%lld %d %d %d"},
      {L"%s %d %d %d", L"%s %d %d %d"},
      {L"%f %d %d %d", L"%f %d %d %d"},
      {L"%c %d %d %d", L"%c %d %d %d"},
      {L"", L""},
  };
  // 2024 is 7e8 in hex (7 * 256 + 14 * 16 + 8). %ld passes because long is as wide as int on
  // Windows, while %I64d and %lld would read eight bytes and are refused.
  for (const Case& c : date) EXPECT_EQ(W(FormatLanguageText(c.format, {2024, 5, 6, 12})), c.shown) << c.format;
  // A doubled percent sign takes no argument, so one number is enough here.
  EXPECT_TRUE(FormatMatchesArguments(L"%d%%", {7}));
  // A null format matches nothing, not even an empty argument list.
  EXPECT_FALSE(FormatMatchesArguments(nullptr, {}));
  EXPECT_EQ(W(FormatLanguageText(L"plain", {})), L"plain");
}

TEST(SuiteAddressesTest, TakesOnlyHostNamesAndWebAddresses) {
  for (const wchar_t* host : {L"stats.example.com", L"127.0.0.1:8080", L"localhost", L"a-b.c"})
    EXPECT_TRUE(CSuiteAddresses::IsHostName(host)) << host;
  // A colon must be followed by a port of digits only, and six digits are too many.
  for (const wchar_t* host : {L"", L"a/b", L"user@host", L"host:", L"host:123456", L"host:80x", L"ho st",
                              L"http://host", L"\x4E2D.cn"})
    EXPECT_FALSE(CSuiteAddresses::IsHostName(host)) << host;
  // The scheme is compared without regard to case.
  for (const wchar_t* page : {L"http://www.example.com/", L"HTTPS://example.com/help?a=1"})
    EXPECT_TRUE(CSuiteAddresses::IsWebAddress(page)) << page;
  for (const wchar_t* page : {L"", L"http://", L"file:///C:/x", L"javascript:alert(1)", L"http://a b",
                              L"http://a\"b", L"ftp://x"})
    EXPECT_FALSE(CSuiteAddresses::IsWebAddress(page)) << page;
}

TEST(SuiteAddressesTest, AreEmptyUnlessSetAndDropValuesThatAreNoAddresses) {
  const CSuiteAddresses& program = CSuiteAddresses::Get();  // no suite.ini in the test's folder
  for (const CString* value : {&program.m_strStatisticsHost, &program.m_strUpdateHost, &program.m_strDownloadHost,
                               &program.m_strWebHost, &program.m_strWebSite, &program.m_strHelpPage,
                               &program.m_strSupportPage})
    EXPECT_TRUE(value->IsEmpty());
  wchar_t temp[MAX_PATH];
  // The temp path ends with a backslash, so the file name can follow directly.
  GetTempPathW(MAX_PATH, temp);
  const std::wstring file = std::wstring(temp) + L"zyn-suite-test.ini";
  // The blanks around the value must be gone after loading.
  WritePrivateProfileStringW(L"Addresses", L"StatisticsHost", L" stats.zyn.test:8080 ", file.c_str());
  WritePrivateProfileStringW(L"Addresses", L"UpdateHost", L"update.zyn.test/evil?", file.c_str());
  WritePrivateProfileStringW(L"Addresses", L"WebSite", L"https://www.zyn.test/", file.c_str());
  WritePrivateProfileStringW(L"Addresses", L"HelpPage", L"file:///C:/Windows/notepad.exe", file.c_str());
  CSuiteAddresses addresses;
  addresses.Load(file.c_str());
  // Load has copied the values by now, so the file can go before the checks and a failed one
  // leaves nothing behind.
  DeleteFileW(file.c_str());
  EXPECT_EQ(W(addresses.m_strStatisticsHost), L"stats.zyn.test:8080");
  // A host with a path behind it is dropped whole, not cut down to its valid part.
  EXPECT_EQ(W(addresses.m_strUpdateHost), L"");
  EXPECT_EQ(W(addresses.m_strWebSite), L"https://www.zyn.test/");
  EXPECT_EQ(W(addresses.m_strHelpPage), L"");
  // This key was not written to the file, so its field stays empty.
  EXPECT_EQ(W(addresses.m_strSupportPage), L"");
}

}  // namespace
