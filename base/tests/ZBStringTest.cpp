// Heap and string functions, ZBString, and the rendering of the function and import lists.
#include <gtest/gtest.h>

#include <string>

#include "ZBString.h"
#include "ZBTL.h"

// ZB_MAX_STRING_CHARS - 1 characters is the longest text accepted. With one more, Length answers 0
// instead of a cut-off count, and after Free the pointer is null.
TEST(ZBStringFunctions, LengthRefusesUnterminatedGarbage) {
  std::wstring text(ZB_MAX_STRING_CHARS - 1, L'x');
  ZBString s;
  s.Assign(text.c_str());
  EXPECT_EQ(s.Length(), ZB_MAX_STRING_CHARS - 1);
  text.push_back(L'x');
  s.Assign(text.c_str());
  EXPECT_EQ(s.Length(), 0u);
  s.Free();
  EXPECT_EQ(s.Length(), 0u);
  EXPECT_EQ(s.c_str(), nullptr);
}

// The cases sit on the edges: 0 still takes one digit, 9 and 10 lie either side of a step, and
// 4294967295 is the largest DWORD.
TEST(ZBStringFunctions, DecimalDigits) {
  const std::pair<DWORD, int> cases[] = {{0, 1}, {9, 1}, {10, 2}, {65535, 5}, {999999999, 9}, {1000000000, 10}, {4294967295u, 10}};
  for (const auto& c : cases) EXPECT_EQ(ZBDecimalDigits(c.first), c.second) << c.first;
}

TEST(ZBStringFunctions, TrimAndBlank) {
  // Eight characters including the terminator: ".rsrc" needs 6, "12345678" needs 9. A refused copy
  // leaves an empty string, not a truncated one.
  wchar_t out[8];
  EXPECT_TRUE(ZBTrimCopy(out, 8, L" \t.rsrc \t"));
  EXPECT_STREQ(out, L".rsrc");
  EXPECT_TRUE(ZBTrimCopy(out, 8, L"   "));
  EXPECT_STREQ(out, L"");
  EXPECT_FALSE(ZBTrimCopy(out, 8, L"  12345678  "));  // does not fit
  EXPECT_STREQ(out, L"");
  // Too long for the library's own string limit as well as for the buffer.
  std::wstring huge(ZB_MAX_STRING_CHARS, L'x');
  EXPECT_FALSE(ZBTrimCopy(out, 8, (L" " + huge).c_str()));
  EXPECT_TRUE(ZBIsBlank(L""));
  EXPECT_TRUE(ZBIsBlank(L" \t "));
  EXPECT_FALSE(ZBIsBlank(L" a "));
}

TEST(ZBStringFunctions, AssignmentsCopyAndOwn) {
  ZBString a, b;
  a.AssignAnsi("KERNEL32.dll");
  EXPECT_STREQ(a.c_str(), L"KERNEL32.dll");
  b = a;
  // Assignment duplicates the text, so changing or freeing one string leaves the other intact.
  EXPECT_NE(b.c_str(), a.c_str());
  EXPECT_EQ(a.Compare(b), 0);
  b.Assign(L"KERNEL33");
  // The first difference is at index 7, '2' against '3', so the longer text still sorts first.
  EXPECT_LT(a.Compare(b), 0);
  a.AssignAnsi(nullptr);
  EXPECT_EQ(a.c_str(), nullptr);
  // A null string compares as less than a string with text.
  EXPECT_LT(a.Compare(b), 0);
  // Attach takes over the block itself without copying. Detach hands it back and leaves null
  // behind, so the single ZBFree below is the test's to do.
  wchar_t* block = ZBStrDup(L"owned");
  a.Attach(block);
  EXPECT_EQ(a.c_str(), block);
  EXPECT_EQ(a.Detach(), block);
  EXPECT_EQ(a.c_str(), nullptr);
  ZBFree(block);
}

// A 16-bit count, then the characters without a terminator: 2 + 3 * 2 = 8 bytes, which puts 'c' at
// offset 2 + 2 * 2 = 6.
TEST(ZBStringFunctions, CountedString) {
  BYTE out[16] = {};
  BYTE* end = ZBWriteCountedString(out, L"abc", 3);
  EXPECT_EQ(end, out + 8);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 'a');
  EXPECT_EQ(out[6], 'c');
}

namespace {

// Walks through the sizing protocol before returning the text. A null buffer yields the capacity,
// terminator included; one character too few is refused and reports the same capacity; the exact
// size succeeds. An empty list needs a capacity of 1, so the refused call then gets 0.
std::wstring Render(const ZBImportList& list) {
  size_t capacity = 0;
  EXPECT_FALSE(list.Render(nullptr, &capacity, L"<", L">", L"/", L"\r\n"));
  std::wstring text(capacity, L'?');
  size_t small = capacity - 1;
  EXPECT_FALSE(list.Render(text.data(), &small, L"<", L">", L"/", L"\r\n"));
  EXPECT_EQ(small, capacity);
  EXPECT_EQ(text[0], L'?');  // nothing written
  size_t exact = capacity;
  EXPECT_TRUE(list.Render(text.data(), &exact, L"<", L">", L"/", L"\r\n"));
  EXPECT_EQ(exact, capacity);
  EXPECT_EQ(text.back(), L'\0');
  text.pop_back();
  return text;
}

}  // namespace

TEST(ZBLists, ImportListRendersModulesWithLineEnds) {
  ZBImportList list;
  EXPECT_EQ(Render(list), L"");
  // A function belongs to the module opened last, so it is refused before the first BeginModule
  // and again after BeginModule(nullptr) has closed the list.
  EXPECT_FALSE(list.AddAnsi("orphan", 0, 0));  // no module yet
  ASSERT_TRUE(list.BeginModule("KERNEL32.dll"));
  ASSERT_TRUE(list.AddAnsi("GetVersion", 0, 5));
  ASSERT_TRUE(list.AddAnsi("ExitProcess", 0, 6));
  ASSERT_TRUE(list.BeginModule("WS2_32.dll"));
  // Without a name, the ordinal is rendered in its place.
  ASSERT_TRUE(list.AddAnsi(nullptr, 23, 0));
  ASSERT_TRUE(list.BeginModule("EMPTY.dll"));  // a module without functions
  ASSERT_TRUE(list.BeginModule(nullptr));
  EXPECT_FALSE(list.AddAnsi("late", 0, 0));  // closed
  EXPECT_EQ(Render(list), L"KERNEL32.dll<GetVersion/ExitProcess>\r\nWS2_32.dll<23>\r\nEMPTY.dll<>\r\n");
  EXPECT_EQ(list.Count(), 3u);
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
}

TEST(ZBLists, FunctionListKeepsOrderAndLengths) {
  ZBFunctionList list;
  EXPECT_FALSE(list.SetNameAnsi(nullptr));
  ASSERT_TRUE(list.SetNameAnsi("test.dll"));
  // The largest 16-bit ordinal: it must survive storage and count as five digits in the length.
  ASSERT_TRUE(list.AddWide(nullptr, 65535, 0));
  ASSERT_TRUE(list.AddAnsi("Third", 3, 2));
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.First()->ordinal, 65535);
  EXPECT_EQ(list.Next(list.First())->hint, 2);
  const wchar_t* separator = L"<-->";
  // 8 + 1 + 5 + 4 + 5 + 1 = 24 characters without the terminator; Render reports 25, with it.
  EXPECT_EQ(list.RenderedLength(L"(", L")", separator), wcslen(L"test.dll(65535<-->Third)"));
  size_t capacity = 64;
  wchar_t text[64];
  ASSERT_TRUE(list.Render(text, &capacity, L"(", L")", separator));
  EXPECT_STREQ(text, L"test.dll(65535<-->Third)");
  EXPECT_EQ(capacity, wcslen(text) + 1);
}
