// The store access over a store in memory: one enumeration on its own thread in the store's
// order, its stop when the store object goes, a store that is empty or does not open, and the
// section items that never reach the store.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeStowbin.h"
#include "QuarantineStore.h"

namespace {

using viewertest::FakeStowbin;
using viewertest::MakeRecord;

// Waits until the enumeration has ended, reading only the count meanwhile.
void WaitDone(const QuarantineStore& store) {
  for (int i = 0; i < 3000 && !store.IsEnumerationDone(); ++i) Sleep(10);
  ASSERT_TRUE(store.IsEnumerationDone());
}

TEST(QuarantineStore, ListsEveryItemInTheStoresOrderOnItsOwnThread) {
  FakeStowbin library;
  for (DWORD n = 1; n <= 3; ++n)
    library.records.push_back(MakeRecord(n, (L"C:\\f" + std::to_wstring(n)).c_str(),
                                         (L"ZQ" + std::to_wstring(n)).c_str()));
  QuarantineItems items;
  {
    QuarantineStore store(library);
    EXPECT_TRUE(store.IsEnumerationDone());  // not started yet
    store.StartEnumeration(items);
    store.StartEnumeration(items);  // once only
    WaitDone(store);
    EXPECT_EQ(3, store.EnumeratedCount());
  }
  ASSERT_EQ(3u, items.size());
  EXPECT_STREQ(L"ZQ1", items[0].storeName);
  EXPECT_STREQ(L"C:\\f3", items[2].formerPath);
  EXPECT_EQ((std::vector<std::wstring>{L"open", L"first", L"next", L"next", L"next", L"next",
                                       L"findclose 5200", L"close 5100"}),
            library.Calls());
}

TEST(QuarantineStore, AnEmptyOrUnavailableStoreListsNothing) {
  FakeStowbin empty;
  FakeStowbin unavailable;
  unavailable.openResult = 0;
  for (FakeStowbin* library : {&empty, &unavailable}) {
    library->records.clear();
    QuarantineItems items;
    {
      QuarantineStore store(*library);
      store.StartEnumeration(items);
      WaitDone(store);
    }
    EXPECT_TRUE(items.empty());
  }
  EXPECT_EQ((std::vector<std::wstring>{L"open", L"first", L"close 5100"}), empty.Calls());
  EXPECT_EQ((std::vector<std::wstring>{L"open"}), unavailable.Calls());
}

// Closed while thousands of items are still being read: the enumeration ends after the store
// call it is in, and the record that call gave is not appended.
TEST(QuarantineStore, StopsListingWhenTheStoreObjectGoes) {
  FakeStowbin library;
  library.nextDelayMs = 1;
  for (DWORD n = 1; n <= 5000; ++n) library.records.push_back(MakeRecord(n, L"C:\\f", L"ZQ"));
  QuarantineItems items;
  auto store = std::make_unique<QuarantineStore>(library);
  store->StartEnumeration(items);
  for (int i = 0; i < 3000 && store->EnumeratedCount() < 10; ++i) Sleep(10);
  store.reset();
  EXPECT_GE(items.size(), 10u);
  EXPECT_LT(items.size(), 5000u);
  EXPECT_EQ(items.size() + 1, library.Count(L"next"));
  const std::vector<std::wstring> calls = library.Calls();
  EXPECT_EQ(L"findclose 5200", calls[calls.size() - 2]);
  EXPECT_EQ(L"close 5100", calls.back());
}

TEST(QuarantineStore, HandsRestoreAndDeleteToTheStoreButNeverASectionItem) {
  FakeStowbin library;
  library.refused = {L"ZQrefused"};
  QuarantineStore store(library);
  EXPECT_TRUE(store.Restore(L"ZQ1", L"C:\\back\\a.exe"));
  EXPECT_FALSE(store.Restore(L"ZQrefused", L"C:\\back\\b.exe"));
  EXPECT_TRUE(store.Delete(L"ZQ2"));
  EXPECT_FALSE(store.Restore(L"x_DeepScanSectionFile_1", L"C:\\back\\c.exe"));
  EXPECT_FALSE(store.Delete(L"DeepScanSectionFile_2"));
  EXPECT_EQ((std::vector<std::wstring>{L"open", L"restore ZQ1|C:\\back\\a.exe|5100",
                                       L"restore ZQrefused|C:\\back\\b.exe|5100", L"delete ZQ2|5100"}),
            library.Calls());
}

TEST(QuarantineStore, AStoreThatDidNotOpenLeavesTheAnswerToTheLibrary) {
  FakeStowbin library;
  library.openResult = 0;
  {
    QuarantineStore store(library);
    store.Restore(L"ZQ1", L"C:\\a.exe");
    store.Delete(L"ZQ1");
  }
  EXPECT_EQ((std::vector<std::wstring>{L"open", L"restore ZQ1|C:\\a.exe|0", L"delete ZQ1|0"}),
            library.Calls());
}

TEST(QuarantineStore, TheStoreFolderIsAtTheWindowsDriveRoot) {
  WCHAR windows[MAX_PATH] = {};
  GetSystemWindowsDirectoryW(windows, MAX_PATH);
  EXPECT_STREQ((std::wstring(windows, 3) + L"Zynrec").c_str(), QuarantineStore::StoreFolder());
}

}  // namespace
