// The viewer's item: taken from a store record within its fields, compared, put newest first,
// searched by text; and the former place a single restore goes back to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeStowbin.h"
#include "QuarantineItem.h"
#include "QuarantineRestore.h"

namespace {

using viewertest::MakeRecord;

TEST(QuarantineItem, IsTakenFromTheRecordWithinItsFields) {
  QuarantineRecord record = MakeRecord(3, L"C:\\dir\\a.exe", L"ZQ0001", 42);
  // This overwrites the terminator MakeRecord left, so every character of the field is text.
  // FromRecord has to stop at the field's size, since a copy that looks for a zero would read past
  // the array; the length of 260 expected below is the whole field.
  for (wchar_t& c : record.szThreat) c = L'T';  // no terminator: the field ends it
  const QuarantineItem item = QuarantineItem::FromRecord(record);
  EXPECT_EQ(3u, item.number1);
  // MakeRecord derives the second number as serial * 7, so serial 3 gives 21 and a mix-up of the
  // number fields would show.
  EXPECT_EQ(21u, item.number2);
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), item.number3);
  EXPECT_EQ(42, item.time.wMinute);
  EXPECT_STREQ(L"C:\\dir\\a.exe", item.formerPath);
  EXPECT_STREQ(L"Zyn杀毒", item.source);
  EXPECT_EQ(260, item.threat.GetLength());
  EXPECT_STREQ(L"ZQ0001", item.storeName);
  // The text stops at the minute, with month, day and hour padded to two digits.
  EXPECT_STREQ(L"2024-05-17 09:42", item.TimeText());
}

TEST(QuarantineItem, EqualsComparesNumbersAndTextsButNotTheTime) {
  const QuarantineItem base = QuarantineItem::FromRecord(MakeRecord(1, L"C:\\a.exe", L"ZQ1"));
  // Each change touches one field and must break equality by itself. The base holds 1, 7 and the
  // archive attribute (32), so 9 differs from all three numbers; the path differs only in the case
  // of one letter, so texts are compared case-sensitively.
  std::vector<void (*)(QuarantineItem&)> changes = {
      [](QuarantineItem& i) { i.number1 = 9; },       [](QuarantineItem& i) { i.number2 = 9; },
      [](QuarantineItem& i) { i.number3 = 9; },       [](QuarantineItem& i) { i.formerPath = L"C:\\A.exe"; },
      [](QuarantineItem& i) { i.source = L"other"; }, [](QuarantineItem& i) { i.threat = L"other"; },
      [](QuarantineItem& i) { i.storeName = L"ZQ2"; }};
  for (size_t n = 0; n < changes.size(); ++n) {
    // A fresh copy each round keeps an earlier change from hiding a field that is not compared.
    QuarantineItem other = base;
    changes[n](other);
    EXPECT_FALSE(base.Equals(other)) << "change " << n;
  }
  QuarantineItem later = base;
  later.time.wYear = 2030;
  EXPECT_TRUE(base.Equals(later));
}

TEST(QuarantineItems, IndexOfFindsTheFirstEqualItem) {
  QuarantineItems items;
  // Path and store name are the same in all three, so only the numbers (1 and 7, 2 and 14, 3 and
  // 21) can lead to row 1.
  for (DWORD n = 1; n <= 3; ++n) items.push_back(QuarantineItem::FromRecord(MakeRecord(n, L"C:\\x", L"ZQ")));
  EXPECT_EQ(1, IndexOfItem(items, items[1]));
  QuarantineItem stranger = items[1];
  stranger.storeName = L"ZQ-other";
  EXPECT_EQ(-1, IndexOfItem(items, stranger));
}

TEST(QuarantineItems, AreSortedNewestFirstByCalendarTime) {
  QuarantineItems items;
  auto add = [&](const wchar_t* name, WORD year, WORD month, WORD day, WORD hour, WORD millis) {
    QuarantineItem item;
    item.storeName = name;
    item.time = {year, month, 3 /* weekday, not compared */, day, hour, 0, 0, millis};
    items.push_back(item);
  };
  add(L"oldest", 2023, 12, 31, 23, 999);
  add(L"equal-first", 2024, 1, 2, 8, 0);
  add(L"invalid", 2024, 13, 40, 0, 0);  // no date: the oldest of all
  // One millisecond later than the two equal items, which is enough to put it ahead of them.
  add(L"newest", 2024, 1, 2, 8, 1);
  // Same time as "equal-first" but added later; the expected order keeps them as added, so the
  // sort must be stable.
  add(L"equal-second", 2024, 1, 2, 8, 0);
  // Its hour, 23, is later than the others' 8, but its day is earlier, and the day decides first.
  add(L"month", 2024, 1, 1, 23, 0);
  SortNewestFirst(items);
  std::vector<std::wstring> order;
  for (const QuarantineItem& item : items) order.emplace_back(item.storeName);
  EXPECT_EQ((std::vector<std::wstring>{L"newest", L"equal-first", L"equal-second", L"month", L"oldest",
                                       L"invalid"}),
            order);
}

TEST(QuarantineItems, AreFoundByPathOrTimeText) {
  QuarantineItems items;
  items.push_back(QuarantineItem::FromRecord(MakeRecord(1, L"C:\\work\\alpha.exe", L"ZQ1", 5)));
  items.push_back(QuarantineItem::FromRecord(MakeRecord(2, L"D:\\beta.dll", L"ZQ2", 6)));
  items.push_back(QuarantineItem::FromRecord(MakeRecord(3, L"C:\\work\\gamma.exe", L"ZQ3", 7)));
  // Only this row's time text now has 2024-06; the other two stay in 2024-05.
  items[1].time.wMonth = 6;
  struct Case {
    const wchar_t* text;
    // The search includes this row and goes down: "work" from 1 skips the match in row 0 and gives
    // 2. A negative start, such as -4, searches from the top.
    int firstRow;
    int row;
  } cases[] = {
      {L"al", 0, -1},            // two characters find nothing
      {L"alp", 0, 0},            // three do
      {L"work", 1, 2},           // find next goes on below
      {L"work", 3, -1},          // past the last row
      {L"ALPHA", 0, -1},         // case-sensitive
      {L"2024-06", 0, 1},        // by date
      {L"exe2024-05-17", 0, 0},  // the time follows the path directly
      {L"09:07", 0, 2},
      {L"beta", -4, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.row, FindItemRow(items, c.text, c.firstRow)) << c.text << " from " << c.firstRow;
}

TEST(FormerPlace, IsTheFormerFolderAndFileName) {
  struct Case {
    const wchar_t* path;
    const wchar_t* folder;
    const wchar_t* name;
  } cases[] = {
      {L"C:\\dir\\file.exe", L"C:\\dir\\", L"file.exe"},
      {L"C:/dir/sub/file.exe", L"C:\\dir\\sub\\", L"file.exe"},
      {L"C:\\file.exe", L"C:\\", L"file.exe"},
      {L"file.exe", L"", L"file.exe"},
      {L"C:\\dir\\", L"C:\\dir\\", L""},
  };
  // The folder keeps its closing backslash and forward slashes become backslashes. A path without
  // a separator gives an empty folder, and one that ends in a separator gives an empty name.
  for (const Case& c : cases) {
    const FormerPlace place = SplitFormerPath(c.path);
    EXPECT_STREQ(c.folder, place.folder);
    EXPECT_STREQ(c.name, place.fileName);
  }
}

}  // namespace
