/*
 * Checks CString's searching, slicing, formatting, conversion, buffer access, editing, comparison
 * and indexing against literal expected values. The searching and slicing tests walk tables of
 * cases and print the inputs of a failing one. The others run a sequence of calls on local
 * strings, where a step often starts from the text the step before it left, so their statements
 * can't be reordered freely. Two tests lean on their surroundings: the ANSI conversion needs code
 * page 936, and the string table test needs a string resource in the test program.
 */
#include <afxstr.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "test_strings.h"

namespace {

struct FindCase {
  const wchar_t* text;
  const wchar_t* sub;
  int start;
  int expected;
};

TEST(CStringTest, FindHonoursStartAndBounds) {
  // In "abcabc" a start of 2 passes the match at 1 and finds the one at 4. Start 6 is the end of
  // the string and 7 and -1 lie outside it; all three answer -1. An empty sub is found at the
  // start itself, and positions count wide characters, so the two searched for in the last case
  // begin at 3.
  const FindCase cases[] = {
      {L"abcabc", L"bc", 0, 1},   {L"abcabc", L"bc", 2, 4},  {L"abcabc", L"bc", 5, -1},
      {L"abcabc", L"bc", 6, -1},  {L"abcabc", L"bc", 7, -1}, {L"abcabc", L"bc", -1, -1},
      {L"abcabc", L"", 3, 3},     {L"", L"", 0, 0},          {L"", L"a", 0, -1},
      {L"病毒已清除", L"清除", 0, 3},
  };
  for (const FindCase& c : cases) {
    EXPECT_EQ(CString(c.text).Find(c.sub, c.start), c.expected) << c.text << " / " << c.sub << " @" << c.start;
  }
  CString s(L"a.b.c");
  EXPECT_EQ(s.Find(L'.'), 1);
  EXPECT_EQ(s.Find(L'.', 2), 3);
  EXPECT_EQ(s.Find(L'.', 5), -1);
  EXPECT_EQ(s.Find(L'x'), -1);
  EXPECT_EQ(s.ReverseFind(L'.'), 3);
  EXPECT_EQ(s.ReverseFind(L'x'), -1);
  // The argument is a set, not a sequence: b at 2 is reached before c at 4 although c is listed
  // first.
  EXPECT_EQ(s.FindOneOf(L"cb"), 2);
  EXPECT_EQ(s.FindOneOf(L""), -1);
}

struct SliceCase {
  int first;
  int count;
  const wchar_t* expected;
};

TEST(CStringTest, MidLeftRightClipToTheString) {
  const CString s(L"0123456789");
  // {8, 5} has only two characters left to give. {-2, 3} moves the start to 0 but keeps the whole
  // count, so it answers three characters and not one.
  const SliceCase withCount[] = {
      {0, 3, L"012"}, {8, 5, L"89"}, {10, 1, L""}, {11, 1, L""},
      {-2, 3, L"012"}, {3, 0, L""}, {3, -4, L""},
  };
  for (const SliceCase& c : withCount)
    EXPECT_STREQ(s.Mid(c.first, c.count), c.expected) << c.first << "," << c.count;
  // The count stays 0 in this table because the one-argument Mid runs to the end and takes none.
  const SliceCase toEnd[] = {{7, 0, L"789"}, {-1, 0, L"0123456789"}, {10, 0, L""}, {12, 0, L""}};
  for (const SliceCase& c : toEnd) EXPECT_STREQ(s.Mid(c.first), c.expected) << c.first;
  EXPECT_STREQ(s.Left(3), L"012");
  EXPECT_STREQ(s.Left(-1), L"");
  EXPECT_STREQ(s.Left(20), L"0123456789");
  EXPECT_STREQ(s.Right(2), L"89");
  EXPECT_STREQ(s.Right(20), L"0123456789");
  EXPECT_STREQ(s.Right(-3), L"");
}

TEST(CStringTest, IsNeverNull) {
  CString empty;
  EXPECT_NE(static_cast<LPCTSTR>(empty), nullptr);
  EXPECT_STREQ(empty, L"");
  EXPECT_TRUE(empty.IsEmpty());
  // The cast picks the wide constructor; the narrow one gets its own null below.
  CString fromNull(static_cast<LPCTSTR>(nullptr));
  EXPECT_STREQ(fromNull, L"");
  CString fromNullAnsi(static_cast<const char*>(nullptr));
  EXPECT_STREQ(fromNullAnsi, L"");
  CString moved(L"x");
  CString target(std::move(moved));
  EXPECT_STREQ(target, L"x");
  EXPECT_NE(static_cast<LPCTSTR>(moved), nullptr);
  CString assigned(L"abc");
  assigned = static_cast<LPCTSTR>(nullptr);
  EXPECT_STREQ(assigned, L"");
}

TEST(CStringTest, FormatTakesWideStringsForPercentS) {
  CString s;
  // In a wide format %S takes the narrow string. The shift is done on a long long because %I64d
  // reads 64 bits. %5.2f pads 3.14 to five columns, hence the space after the bar.
  s.Format(L"%s|%d|%04x|%c|%S|%5.2f|%I64d", L"病毒", -42, 0xBEEF, L'清', "ansi", 3.14159,
           static_cast<long long>(1) << 40);
  EXPECT_STREQ(s, L"病毒|-42|beef|清|ansi| 3.14|1099511627776");
  s.AppendFormat(L"+%u", 7u);
  EXPECT_STREQ(s, L"病毒|-42|beef|清|ansi| 3.14|1099511627776+7");
  s.Format(L"");
  EXPECT_STREQ(s, L"");
  // Longer than any fixed buffer a formatter might start with.
  CString longArg(L'x', 5000);
  s.Format(L"[%s]", static_cast<LPCTSTR>(longArg));
  EXPECT_EQ(s.GetLength(), 5002);
  EXPECT_EQ(s.Find(L']'), 5001);
  // Formatting from the string's own text.
  CString self(L"abc");
  // Both arguments point into the text that the result replaces, so they must be read in full
  // before that buffer is overwritten or released.
  self.Format(L"%s%s", static_cast<LPCTSTR>(self), static_cast<LPCTSTR>(self));
  EXPECT_STREQ(self, L"abcabc");
  self.AppendFormat(L"-%s", static_cast<LPCTSTR>(self));
  EXPECT_STREQ(self, L"abcabc-abcabc");
}

TEST(CStringTest, AnsiTextIsConvertedInTheAnsiCodePage) {
  // Under another code page the same bytes would convert to other characters, so the test stops
  // here instead of reporting misleading differences.
  ASSERT_EQ(GetACP(), 936u) << "the test session runs with the Chinese ANSI code page";
  CString s(kGbkVirusCleared);  // "病毒已清除" in code page 936
  EXPECT_STREQ(s, L"病毒已清除");
  // The length counts bytes: four bytes are two characters of two bytes each in code page 936.
  CString part(kGbkVirusCleared, 4);
  EXPECT_STREQ(part, L"病毒");
  CString assigned;
  assigned = kGbkVirusCleared;
  assigned += "!";
  EXPECT_STREQ(assigned, L"病毒已清除!");
}

TEST(CStringTest, BufferRoundTrip) {
  CString s(L"abc");
  LPTSTR buffer = s.GetBuffer(260);
  EXPECT_STREQ(buffer, L"abc");
  // GetBuffer(260) leaves room for 260 characters and the terminator, so the size passed is 261.
  // The answer leaves out the terminator, which makes it comparable with GetLength.
  DWORD n = GetWindowsDirectoryW(buffer, 261);
  // The API wrote past the object's knowledge; without an argument ReleaseBuffer measures the text
  // up to its terminator and sets the length again.
  s.ReleaseBuffer();
  EXPECT_EQ(s.GetLength(), static_cast<int>(n));
  EXPECT_EQ(s.Find(L'\\'), 2);

  buffer = s.GetBuffer(10);
  wcscpy(buffer, L"xy");
  s.ReleaseBuffer(1);
  EXPECT_STREQ(s, L"x");

  // The length is set to 3 and terminated beforehand, so three characters can be written without a
  // terminator and still be measured correctly by ReleaseBuffer.
  buffer = s.GetBufferSetLength(3);
  buffer[0] = L'p';
  buffer[1] = L'q';
  buffer[2] = L'r';
  s.ReleaseBuffer();
  EXPECT_STREQ(s, L"pqr");
  s.GetBuffer(0);
  s.ReleaseBuffer(99);  // longer than the buffer: clipped
  EXPECT_STREQ(s, L"pqr");
}

TEST(CStringTest, EditingOperations) {
  CString s(L"  \t 扫描 a.b \r\n");
  s.Trim();
  EXPECT_STREQ(s, L"扫描 a.b");
  s = L"xxabcxx";
  // Trimming edits the string in place, so each of these lines works on a copy and starts from the
  // same text.
  EXPECT_STREQ(CString(s).TrimLeft(L'x'), L"abcxx");
  // From the right x, x and c belong to the set and b doesn't, so trimming stops at b.
  EXPECT_STREQ(CString(s).TrimRight(L"xc"), L"xxab");
  EXPECT_STREQ(CString(s).Trim(L"x"), L"abc");
  EXPECT_STREQ(CString(s).TrimLeft(L""), L"xxabcxx");

  s = L"a-b-c";
  EXPECT_EQ(s.Replace(L'-', L'+'), 2);
  EXPECT_STREQ(s, L"a+b+c");
  EXPECT_EQ(s.Replace(L"+", L"++"), 2);  // the replacement is not searched again
  EXPECT_STREQ(s, L"a++b++c");
  EXPECT_EQ(s.Replace(L"", L"z"), 0);
  EXPECT_EQ(s.Replace(L"++", nullptr), 2);
  EXPECT_STREQ(s, L"abc");
  EXPECT_EQ(s.Remove(L'b'), 1);
  EXPECT_STREQ(s, L"ac");
  // Insert answers the new length. Index 99 is clipped to the end and -5 to the start, which turns
  // "ac" into "abc", "abcde" and "_abcde".
  EXPECT_EQ(s.Insert(1, L'b'), 3);
  EXPECT_EQ(s.Insert(99, L"de"), 5);
  EXPECT_EQ(s.Insert(-5, L"_"), 6);
  EXPECT_STREQ(s, L"_abcde");
  // Delete answers the length that is left: one character goes by default, 99 is cut to the two
  // remaining after index 3, and index 7 lies past the end and removes nothing.
  EXPECT_EQ(s.Delete(0), 5);
  EXPECT_EQ(s.Delete(3, 99), 3);
  EXPECT_EQ(s.Delete(7, 1), 3);
  EXPECT_STREQ(s, L"abc");
  EXPECT_STREQ(CString(L"12ab3").SpanIncluding(L"0123456789"), L"12");
  EXPECT_STREQ(CString(L"key=value").SpanExcluding(L"=;"), L"key");

  s = L"Zynrp.exe ÄÖ";
  EXPECT_STREQ(CString(s).MakeUpper(), L"ZYNRP.EXE ÄÖ");
  EXPECT_STREQ(CString(s).MakeLower(), L"zynrp.exe äö");
}

TEST(CStringTest, ComparisonsAndConcatenation) {
  CString a(L"Zynvg.exe");
  EXPECT_EQ(a.Compare(L"Zynvg.exe"), 0);
  // Compare goes by character code, where uppercase Z comes before lowercase z.
  EXPECT_LT(a.Compare(L"zynvg.exe"), 0);
  EXPECT_EQ(a.CompareNoCase(L"ZYNVG.EXE"), 0);
  EXPECT_TRUE(a == L"Zynvg.exe");
  EXPECT_TRUE(L"Zynvg.exe" == a);
  EXPECT_TRUE(a != CString(L"x"));
  EXPECT_TRUE(CString(L"a") < CString(L"b"));
  EXPECT_TRUE(CString(L"b") >= L"a");

  CString path = CString(L"C:\\") + L"dir" + L'\\' + CString(L"f.txt");
  EXPECT_STREQ(path, L"C:\\dir\\f.txt");
  EXPECT_STREQ(L'[' + CString(L"x") + L']', L"[x]");
  EXPECT_STREQ(CString(L'-', 3), L"---");
  EXPECT_STREQ(CString(L'-', 0), L"");
  // With an explicit length the embedded null is kept; measuring the literal would stop after one
  // character.
  CString withNul(L"a\0b", 3);
  EXPECT_EQ(withNul.GetLength(), 3);
}

TEST(CStringTest, IndexChecks) {
  CString s(L"ab");
  EXPECT_EQ(s[1], L'b');
  // Reading at the length answers the terminator, but SetAt at the same position throws below,
  // since writing there would lose the terminator.
  EXPECT_EQ(s.GetAt(2), L'\0');
  s.SetAt(0, L'x');
  EXPECT_STREQ(s, L"xb");
  EXPECT_THROW(s.GetAt(3), std::out_of_range);
  EXPECT_THROW(s.GetAt(-1), std::out_of_range);
  EXPECT_THROW(s.SetAt(2, L'y'), std::out_of_range);
}

TEST(CStringTest, LoadsFromTheStringTable) {
  CString s;
  ASSERT_TRUE(s.LoadString(kTestStringId));
  EXPECT_STREQ(s, L"实时防护服务");
  // A failed load keeps the text from the load before it.
  EXPECT_FALSE(s.LoadString(kMissingStringId));
  EXPECT_STREQ(s, L"实时防护服务");
  // The pointer carries a resource id instead of an address, so the constructor has to load the
  // string rather than read through it.
  CString byId(MAKEINTRESOURCEW(kTestStringId));
  EXPECT_STREQ(byId, L"实时防护服务");
}

}  // namespace
