/*
 * Copies store records into items and finds, sorts and searches lists of them. FromRecord turns
 * the fixed-size fields into strings once, and everything else works on those copies. The sort
 * goes through a numeric key made from the time, while the search reads the time as the text
 * TimeText formats.
 */
#include "QuarantineItem.h"

#include <BoundedText.h>

#include <algorithm>
#include <cwchar>
#include <utility>
#include <vector>

namespace {

const wchar_t kSectionItemMarker[] = L"DeepScanSectionFile_";
constexpr int kShortestSearch = 3;

template <size_t N>
CString FieldText(const wchar_t (&field)[N]) {
  return CString(field, static_cast<int>(BoundedTextLength(field)));
}

// The time as a number that orders calendar times; 0 for a time that is no valid date.
ULONGLONG CalendarKey(const SYSTEMTIME& time) {
  FILETIME file = {};
  if (!SystemTimeToFileTime(&time, &file))
    return 0;
  // The high half must lead, so that comparing two keys compares the times.
  return (static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

}  // namespace

QuarantineItem QuarantineItem::FromRecord(const QuarantineRecord& record) {
  QuarantineItem item;
  item.number1 = record.dwNumber1;
  item.number2 = record.dwNumber2;
  item.number3 = record.dwNumber3;
  item.time = record.stTime;
  item.formerPath = FieldText(record.szFormerPath);
  item.source = FieldText(record.szSource);
  item.threat = FieldText(record.szThreat);
  item.storeName = FieldText(record.szStoreName);
  return item;
}

bool QuarantineItem::Equals(const QuarantineItem& other) const {
  return number1 == other.number1 && number2 == other.number2 && number3 == other.number3 &&
         storeName == other.storeName && formerPath == other.formerPath &&
         source == other.source && threat == other.threat;
}

bool IsSectionStoreName(const CString& storeName) {
  // The marker counts anywhere in the name, not just at its start.
  return storeName.Find(kSectionItemMarker) >= 0;
}

CString QuarantineItem::TimeText() const {
  CString text;
  text.Format(L"%4d-%02d-%02d %02d:%02d", time.wYear, time.wMonth, time.wDay, time.wHour,
              time.wMinute);
  return text;
}

int IndexOfItem(const QuarantineItems& items, const QuarantineItem& item) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].Equals(item))
      return static_cast<int>(i);
  }
  return -1;
}

void SortNewestFirst(QuarantineItems& items) {
  // Sorts pairs of key and index, so each time is converted once and each item is moved once,
  // after the order is known.
  std::vector<std::pair<ULONGLONG, size_t>> keys;
  keys.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i)
    keys.emplace_back(CalendarKey(items[i].time), i);
  // The comparison is strict, so equal keys count as equal and the stable sort keeps their order.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const std::pair<ULONGLONG, size_t>& a,
                      const std::pair<ULONGLONG, size_t>& b) { return a.first > b.first; });
  QuarantineItems sorted;
  for (const auto& key : keys)
    sorted.push_back(std::move(items[key.second]));
  items.swap(sorted);
}

int FindItemRow(const QuarantineItems& items, const CString& text, int firstRow) {
  if (text.GetLength() < kShortestSearch)
    return -1;
  // A negative row starts at 0, and a row past the end finds nothing.
  for (size_t row = static_cast<size_t>(std::max(firstRow, 0)); row < items.size(); ++row) {
    const QuarantineItem& item = items[row];
    // Path and time are joined without a separator, so a match may span both: "C:\a.txt" of
    // 2024-03-07 09:05 is searched as "C:\a.txt2024-03-07 09:05", and "txt2024" finds it.
    if ((item.formerPath + item.TimeText()).Find(text) >= 0)
      return static_cast<int>(row);
  }
  return -1;
}
