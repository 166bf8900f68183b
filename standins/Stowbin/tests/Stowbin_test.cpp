// The quarantine store through its exported calls, on real files: items go in, come back listed
// with the fields they were given, are restored byte for byte or deleted, and the store survives
// an index cut short by a crash.
#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "BoundedText.h"
#include "FileLinks.h"
#include "StoreIndex.h"
#include "StoreSecurity.h"
#include "StowbinApi.h"
#include "TestFolder.h"
#include "TestFiles.h"

namespace {

using zyntest::Exists;

// A file that looks like a program: a PE-ish head, text, and bytes that do not compress.
std::string ProgramLikeContent(size_t size, unsigned seed) {
  std::string content = "MZ\x90\x00This program cannot be run in DOS mode. EICAR-LIKE-TEST-SIGNATURE";
  content.resize(size);
  // Fills everything from byte 80 to the end: the lower half with a repeating six-letter pattern,
  // which compresses well, the upper half with generator bytes, which do not. For a size of 716800
  // the halves meet at 358400.
  for (size_t i = 80; i < size; ++i) {
    // Unsigned arithmetic wraps by definition, so a given seed yields the same bytes on every run
    // and a failure can be repeated. The seed also advances through the patterned half, so the
    // upper half depends on the size as well as on the seed.
    seed = seed * 1103515245u + 12345u;
    // The shift drops the low bits, which repeat after short periods in this kind of generator and
    // could give a compressor something to work with; the cast then keeps eight bits.
    content[i] = static_cast<char>(i < size / 2 ? "abcabd"[i % 6] : (seed >> 16));
  }
  return content;
}

// Turns a time into one number of 100-nanosecond units so that two times compare with a plain <=.
// No time zone is applied, so both sides of a comparison must be in the same zone.
ULONGLONG Ticks(const SYSTEMTIME& time) {
  FILETIME file;
  SystemTimeToFileTime(&time, &file);
  // The cast has to come before the shift: a DWORD has 32 bits, and shifting it by 32 is
  // undefined. High 1 and low 5 give 4294967301.
  return (static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

// Builds what a caller supplies before an add. The store name, time and numbers stay zero here,
// since the add fills them in the caller's record.
QuarantineRecord RecordFor(const std::wstring& path, const wchar_t* threat) {
  QuarantineRecord record{};
  CopyBoundedText(record.szFormerPath, path.c_str());
  CopyBoundedText(record.szSource, L"Zyn杀毒");
  CopyBoundedText(record.szThreat, threat);
  return record;
}

// Lists the store through one find handle. An empty result may mean an empty store or a failed
// call, because SB_FindFirstItem returns 0 for both; tests that care also check the handle or the
// error.
std::vector<QuarantineRecord> Enumerate(DWORD store) {
  std::vector<QuarantineRecord> records;
  const DWORD find = SB_FindFirstItem(store);
  if (find == 0) return records;
  // Left uninitialised because it is read only after a call that returned TRUE, which has copied a
  // whole record into it.
  QuarantineRecord record;
  while (SB_FindNextItem(find, &record, store)) records.push_back(record);
  SB_FindClose(find, store);
  return records;
}

// Counts through the call that copies no record. A find handle of 0 needs no branch of its own:
// the first step fails on it, the count stays 0 and the close finds no walk to remove.
int Count(DWORD store) {
  const DWORD find = SB_FindFirstItem(store);
  int count = 0;
  while (_SB_FindNextItemForCount(find, store)) ++count;
  SB_FindClose(find, store);
  return count;
}

// Gives the tests an open store and a separate folder for the original files. TearDown closes
// whatever m_store holds at the end, so a test that closes the store and opens it again must put
// the new handle there.
class StowbinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_storeFolder = TempFolder(L"zq-store");
    m_files = TempFolder(L"zq-files");
    m_store = SB_OpenStore(m_storeFolder.c_str());
    // A fatal failure here keeps the test body from running, so the tests can take an open store
    // for granted.
    ASSERT_NE(0u, m_store);
  }
  void TearDown() override { SB_CloseStore(m_store); }

  // Writes a file and quarantines it as the service does: add, then delete the original.
  QuarantineRecord Quarantine(const std::wstring& name, const std::string& content,
                              const wchar_t* threat = L"Win32.Test.A") {
    const std::wstring path = m_files + L"\\" + name;
    zyntest::WriteBytes(path, content);
    QuarantineRecord record = RecordFor(path, threat);
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns a record. The add has filled the record's store name, which callers need to
    // restore or delete the item.
    EXPECT_TRUE(SB_AddItem(&record, m_store)) << GetLastError();
    // A restore refuses a destination that exists, so the original must be gone before a test can
    // restore to the former path.
    DeleteFileW(path.c_str());
    return record;
  }

  std::wstring m_storeFolder, m_files;
  DWORD m_store = 0;
};

TEST_F(StowbinTest, RoundTripRestoresByteIdenticalFilesWithTheirRecords) {
  const std::string big = ProgramLikeContent(700 * 1024, 7), small = "plain text\r\n";
  SYSTEMTIME before;
  GetLocalTime(&before);
  // The times taken before and after enclose both adds, so the item's own time must fall between
  // them without the test relying on how long an add takes.
  const QuarantineRecord a = Quarantine(L"a.exe", big);
  const QuarantineRecord b = Quarantine(L"b.txt", small, L"Trojan.Generic.123");

  SYSTEMTIME after;
  GetLocalTime(&after);

  EXPECT_TRUE(IsStoreName(a.szStoreName));
  EXPECT_STRNE(a.szStoreName, b.szStoreName);
  EXPECT_NE(a.dwNumber1, b.dwNumber1);
  EXPECT_LE(Ticks(before), Ticks(a.stTime));  // taken now, in local time
  EXPECT_LE(Ticks(a.stTime), Ticks(after));

  // What lies in the store is neither the program nor anything a scanner would find again.
  WIN32_FIND_DATAW found;
  HANDLE walk = FindFirstFileW((m_storeFolder + L"\\*").c_str(), &found);
  ASSERT_NE(INVALID_HANDLE_VALUE, walk);
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::string stored = zyntest::ReadBytes(m_storeFolder + L"\\" + found.cFileName);
    EXPECT_EQ(std::string::npos, stored.find("EICAR-LIKE-TEST-SIGNATURE")) << found.cFileName;
    // These 64 bytes start at 614400, inside the half that does not compress. A compressor may
    // pass such bytes through as they are, so their absence shows that more than compression was
    // done to the content.
    EXPECT_EQ(std::string::npos, stored.find(big.substr(600 * 1024, 64))) << found.cFileName;
    EXPECT_NE(0, stored.compare(0, 2, "MZ"));
  } while (FindNextFileW(walk, &found));
  FindClose(walk);

  const std::vector<QuarantineRecord> listed = Enumerate(m_store);
  ASSERT_EQ(2u, listed.size());
  EXPECT_EQ(2, Count(m_store));
  for (const QuarantineRecord* given : {&a, &b}) {
    // Matches by store name, so this test does not depend on the order in which items are listed.
    const auto it = std::find_if(listed.begin(), listed.end(), [&](const QuarantineRecord& r) {
      return wcscmp(r.szStoreName, given->szStoreName) == 0;
    });
    ASSERT_NE(listed.end(), it);
    EXPECT_STREQ(given->szFormerPath, it->szFormerPath);
    EXPECT_STREQ(L"Zyn杀毒", it->szSource);
    EXPECT_STREQ(given->szThreat, it->szThreat);
    // SYSTEMTIME is eight WORDs with no padding between them, so comparing the raw bytes compares
    // exactly the fields.
    EXPECT_EQ(0, memcmp(&given->stTime, &it->stTime, sizeof(SYSTEMTIME)));
    EXPECT_EQ(given->dwNumber1, it->dwNumber1);
    EXPECT_EQ(given->dwNumber2, it->dwNumber2);
  }

  // a back to its former place, b into a folder of the user's choice that does not exist yet.
  ASSERT_TRUE(SB_RestoreItem(a.szStoreName, a.szFormerPath, m_store)) << GetLastError();
  EXPECT_EQ(big, zyntest::ReadBytes(a.szFormerPath));
  const std::wstring elsewhere = TempFolder(L"zq-chosen") + L"\\sub\\b.txt";
  ASSERT_TRUE(SB_RestoreItem(b.szStoreName, elsewhere.c_str(), m_store)) << GetLastError();
  EXPECT_EQ(small, zyntest::ReadBytes(elsewhere));
  EXPECT_FALSE(Exists(b.szFormerPath));

  // A successful restore also drops the item, so two restores leave the store empty, and a find on
  // an empty store returns 0 instead of a handle.
  EXPECT_TRUE(Enumerate(m_store).empty());
  EXPECT_EQ(0u, SB_FindFirstItem(m_store));
  EXPECT_FALSE(SB_RestoreItem(a.szStoreName, a.szFormerPath, m_store));
}

TEST_F(StowbinTest, EmptyFileAndLongTextsRoundTrip) {
  const std::wstring longThreat(300, L'T');
  const QuarantineRecord empty = Quarantine(L"empty.bin", "", longThreat.c_str());
  const std::vector<QuarantineRecord> listed = Enumerate(m_store);
  ASSERT_EQ(1u, listed.size());
  // Of the 300 characters given, 259 come back: a text too long for its field is cut, and the item
  // is still accepted.
  EXPECT_EQ(259u, BoundedTextLength(listed[0].szThreat));
  ASSERT_TRUE(SB_RestoreItem(empty.szStoreName, empty.szFormerPath, m_store));
  // Existence is checked apart from the content, because the content expected here is empty.
  EXPECT_TRUE(Exists(empty.szFormerPath));
  EXPECT_EQ("", zyntest::ReadBytes(empty.szFormerPath));
}

TEST_F(StowbinTest, DeleteRemovesTheItemAndItsContent) {
  const QuarantineRecord kept = Quarantine(L"kept.exe", "kept");
  const QuarantineRecord gone = Quarantine(L"gone.exe", "gone");
  ASSERT_TRUE(SB_DeleteItem(gone.szStoreName, m_store));
  // The first delete took the entry out of the index, so the same name no longer finds an item.
  EXPECT_FALSE(SB_DeleteItem(gone.szStoreName, m_store));
  const std::vector<QuarantineRecord> listed = Enumerate(m_store);
  ASSERT_EQ(1u, listed.size());
  EXPECT_STREQ(kept.szStoreName, listed[0].szStoreName);
  EXPECT_FALSE(Exists(m_storeFolder + L"\\" + gone.szStoreName + L".qit"));
  EXPECT_TRUE(Exists(m_storeFolder + L"\\" + kept.szStoreName + L".qit"));
}

TEST_F(StowbinTest, RestoreKeepsAFileThatTookTheDestination) {
  const QuarantineRecord item = Quarantine(L"taken.exe", "quarantined");
  zyntest::WriteBytes(item.szFormerPath, "a newer file");
  // The destination is taken, so nothing is written, and the item must not be dropped either: the
  // store still holds the only copy of the quarantined content.
  EXPECT_FALSE(SB_RestoreItem(item.szStoreName, item.szFormerPath, m_store));
  EXPECT_EQ("a newer file", zyntest::ReadBytes(item.szFormerPath));
  EXPECT_EQ(1, Count(m_store));  // the item stays in the store
}

// A restore never writes through a link a user made: not into a folder that is one or lies under
// one (the former folder replaced by a link to another place), and not through a link planted
// under the name of the temporary file it writes first (whose target stays as it was).
TEST_F(StowbinTest, RestoreFollowsNoLinkAUserMade) {
  const std::wstring elsewhere = TempFolder(L"zq-elsewhere");
  ASSERT_TRUE(zyntest::WriteBytes(elsewhere + L"\\kept.txt", "the link's target"));
  // The item sits in a subfolder so that the whole former folder can be swapped for a link while
  // m_files itself stays an ordinary folder.
  const QuarantineRecord linked = Quarantine(L"former\\linked.exe", "quarantined");
  zyntest::DeleteTree(m_files + L"\\former");
  ASSERT_TRUE(zyntest::MakeFolderLink(m_files + L"\\former", elsewhere));
  // The first destination lies directly in the link, the second in a folder "sub" that does not
  // exist beneath it. The second needs a check of the folders further up, not just of the
  // immediate parent.
  for (const std::wstring& destination : {std::wstring(linked.szFormerPath), m_files + L"\\former\\sub\\linked.exe"}) {
    SCOPED_TRACE(std::string(destination.begin(), destination.end()));
    EXPECT_FALSE(SB_RestoreItem(linked.szStoreName, destination.c_str(), m_store));
    // The exact code tells a refusal because of the link from a restore that failed for some other
    // reason.
    EXPECT_EQ(static_cast<DWORD>(ERROR_CANT_ACCESS_FILE), GetLastError());
  }
  // Neither the file nor the missing "sub" folder may appear at the link's target, so the refusal
  // has to come before any folder is created.
  EXPECT_FALSE(Exists(elsewhere + L"\\linked.exe"));
  EXPECT_FALSE(Exists(elsewhere + L"\\sub"));
  EXPECT_EQ(1, Count(m_store));
  zyntest::RemoveFolderLink(m_files + L"\\former");

  const QuarantineRecord planted = Quarantine(L"planted.exe", "quarantined too");
  // The destination with ".qit.part" added is the temporary name that gets occupied here. The
  // restore must succeed all the same and leave the link in place, neither writing through it nor
  // removing it.
  const std::wstring part = std::wstring(planted.szFormerPath) + L".qit.part";
  ASSERT_TRUE(zyntest::MakeFolderLink(part, elsewhere));
  ASSERT_TRUE(SB_RestoreItem(planted.szStoreName, planted.szFormerPath, m_store)) << GetLastError();
  EXPECT_EQ("quarantined too", zyntest::ReadBytes(planted.szFormerPath));
  EXPECT_EQ("the link's target", zyntest::ReadBytes(elsewhere + L"\\kept.txt"));
  EXPECT_TRUE(Exists(part));
  zyntest::RemoveFolderLink(part);
}

// The copy of a file held open is what the handle reads, whatever its path names meanwhile.
TEST_F(StowbinTest, AnItemAddedFromAHandleIsTheHeldFile) {
  const std::wstring path = m_files + L"\\held.exe";
  ASSERT_TRUE(zyntest::WriteBytes(path, "the scanned file"));
  // Sharing delete access is what allows the file to be renamed while this handle is open. The
  // handle stays with the file, not the name, so it goes on reading the first content.
  HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  ASSERT_TRUE(MoveFileW(path.c_str(), (path + L".moved").c_str()));
  ASSERT_TRUE(zyntest::WriteBytes(path, "another file under its name"));
  QuarantineRecord record = RecordFor(path, L"Win32.Test.A");
  // An EXPECT, so that a failure still reaches the CloseHandle below.
  EXPECT_TRUE(SB_AddItemFromFile(&record, held, m_store)) << GetLastError();
  CloseHandle(held);
  // The second file has to go, since the restore would refuse a destination that exists.
  ASSERT_TRUE(DeleteFileW(path.c_str()));
  ASSERT_TRUE(SB_RestoreItem(record.szStoreName, path.c_str(), m_store)) << GetLastError();
  EXPECT_EQ("the scanned file", zyntest::ReadBytes(path));
  EXPECT_FALSE(SB_AddItemFromFile(&record, INVALID_HANDLE_VALUE, m_store));
}

TEST_F(StowbinTest, NamesAndHandlesFromOutsideAreChecked) {
  const QuarantineRecord item = Quarantine(L"x.exe", "x");
  const std::wstring outside = m_files + L"\\outside.txt";
  zyntest::WriteBytes(outside, "not an item");
  // The names try a path leading out of the folder, a bare word, an empty string, a store-like
  // start followed by a climb out, and a lower-case prefix.
  for (const wchar_t* name : {L"..\\..\\outside", L"index", L"", L"ZQ0000000100000000\\..\\x",
                              L"zq00000001abcdef12"}) {
    // Nothing exists at r.txt and its folder is an ordinary one, so the destination gives no
    // reason to refuse; the name has to be the cause.
    EXPECT_FALSE(SB_RestoreItem(name, (m_files + L"\\r.txt").c_str(), m_store)) << name;
    EXPECT_FALSE(SB_DeleteItem(name, m_store)) << name;
  }
  EXPECT_FALSE(SB_RestoreItem(nullptr, item.szFormerPath, m_store));
  EXPECT_FALSE(SB_RestoreItem(item.szStoreName, nullptr, m_store));
  EXPECT_FALSE(SB_RestoreItem(item.szStoreName, L"relative\\r.txt", m_store));
  EXPECT_FALSE(SB_AddItem(nullptr, m_store));

  const DWORD bogus = m_store + 12345;
  QuarantineRecord record = RecordFor(outside, L"t");
  // The record names a file that exists, which leaves the store handle as the only reason to fail.
  EXPECT_FALSE(SB_AddItem(&record, bogus));
  EXPECT_FALSE(SB_RestoreItem(item.szStoreName, item.szFormerPath, bogus));
  EXPECT_FALSE(SB_DeleteItem(item.szStoreName, bogus));
  EXPECT_EQ(0u, SB_FindFirstItem(bogus));
  EXPECT_FALSE(SB_FindNextItem(0, &record, m_store));
  EXPECT_FALSE(_SB_FindNextItemForCount(0x7777, m_store));
  const DWORD find = SB_FindFirstItem(m_store);
  EXPECT_FALSE(_SB_FindNextItemForCount(find, bogus));  // a find belongs to its store
  EXPECT_FALSE(SB_FindNextItem(find, nullptr, m_store));
  SB_FindClose(find, m_store);
  // The two refused calls above returned before stepping the walk, so its one item was still to
  // come. The failure here therefore means the handle is closed, not that the walk had ended.
  EXPECT_FALSE(_SB_FindNextItemForCount(find, m_store));
  // Closing a handle that names no store must do nothing to the open one, which the count below
  // confirms.
  SB_CloseStore(bogus);
  EXPECT_EQ(1, Count(m_store));
  EXPECT_EQ("not an item", zyntest::ReadBytes(outside));
}

TEST_F(StowbinTest, AddingAMissingFileOrAFolderFails) {
  QuarantineRecord missing = RecordFor(m_files + L"\\missing.exe", L"t");
  EXPECT_FALSE(SB_AddItem(&missing, m_store));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  QuarantineRecord folder = RecordFor(m_files, L"t");
  EXPECT_FALSE(SB_AddItem(&folder, m_store));
  // A failed add must leave no entry behind in the index.
  EXPECT_EQ(0, Count(m_store));
}

TEST_F(StowbinTest, AFailureUnderTheStoreLockReachesTheCaller) {
  Quarantine(L"first.exe", "first");
  // The store was opened while its index was good, so the damage is first met by the next add,
  // which reads the index from disk again.
  zyntest::WriteBytes(IndexPath(m_storeFolder), std::string(16, 'x'));  // no index any more
  const std::wstring path = m_files + L"\\second.exe";
  zyntest::WriteBytes(path, "second");
  QuarantineRecord record = RecordFor(path, L"t");
  EXPECT_FALSE(SB_AddItem(&record, m_store));
  // The source file exists, so the error comes from the index. The code must also outlast the
  // release of the lock on the way out to the caller.
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_CORRUPT), GetLastError());
}

TEST_F(StowbinTest, AnIndexCutByACrashStillOpensWithEveryCompleteItem) {
  std::vector<QuarantineRecord> items;
  std::vector<std::string> contents;
  for (int i = 0; i < 3; ++i) {
    // Sizes 5000, 5001 and 5002 with seeds 0, 1 and 2 make each content different, so items mixed
    // up in recovery would show.
    contents.push_back(ProgramLikeContent(5000 + i, i));
    items.push_back(Quarantine(L"f" + std::to_wstring(i) + L".exe", contents.back()));
  }
  SB_CloseStore(m_store);
  // Cleared so that an assertion failing before the store is opened again does not make TearDown
  // close the old handle a second time.
  m_store = 0;

  // The index stops in the middle of its third entry; a half-written replacement lies beside it,
  // and an item file that never got complete.
  const std::wstring index = IndexPath(m_storeFolder);
  const std::string whole = zyntest::ReadBytes(index);
  // The index is a 16-byte header followed by entries of equal size. If an entry took 1000 bytes,
  // the whole would be 3016, and the cut below would keep 2516: the header, two entries and half
  // of the third.
  const size_t entry = (whole.size() - 16) / 3;
  zyntest::WriteBytes(index, whole.substr(0, 16 + 2 * entry + entry / 2));
  zyntest::WriteBytes(index + L".new", whole.substr(0, 100));
  zyntest::WriteBytes(m_storeFolder + L"\\ZQ00000009AAAAAAAA.qit.part", "half an item");

  // A reader sees the complete entries of the cut index.
  std::vector<QuarantineRecord> readable;
  // Called while the store is closed, so this shows what reading alone yields, before an open has
  // repaired anything.
  ASSERT_TRUE(ReadStoreIndex(m_storeFolder, readable));
  ASSERT_EQ(2u, readable.size());
  EXPECT_STREQ(items[1].szStoreName, readable[1].szStoreName);

  // Opening the store for writing lists the third item again from its own file.
  m_store = SB_OpenStore(m_storeFolder.c_str());
  ASSERT_NE(0u, m_store);
  const std::vector<QuarantineRecord> listed = Enumerate(m_store);
  ASSERT_EQ(3u, listed.size());
  // Opening also clears away the unfinished replacement and the partial item file.
  EXPECT_FALSE(Exists(index + L".new"));
  EXPECT_FALSE(Exists(m_storeFolder + L"\\ZQ00000009AAAAAAAA.qit.part"));
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(items[i].szStoreName, listed[i].szStoreName);
    // For the third item this text cannot come from the cut index, so it shows that the item file
    // carries its own record. The item also returns to its place at the end of the list.
    EXPECT_STREQ(items[i].szThreat, listed[i].szThreat);
    ASSERT_TRUE(SB_RestoreItem(listed[i].szStoreName, listed[i].szFormerPath, m_store));
    EXPECT_EQ(contents[i], zyntest::ReadBytes(listed[i].szFormerPath));
  }
}

TEST_F(StowbinTest, AnIndexEntryWhoseItemFileIsGoneIsDropped) {
  const QuarantineRecord lost = Quarantine(L"lost.exe", "lost");
  Quarantine(L"kept.exe", "kept");
  SB_CloseStore(m_store);
  DeleteFileW((m_storeFolder + L"\\" + lost.szStoreName + L".qit").c_str());
  m_store = SB_OpenStore(m_storeFolder.c_str());
  // The entry is dropped when the store is opened. A failed open would count 0, so the 1 also
  // shows that the open succeeded.
  EXPECT_EQ(1, Count(m_store));
}

// Two handles on one folder act like two programs sharing it. If both read the index and each then
// wrote back its own version, one item would vanish; 8 adds from each side must give 16.
TEST_F(StowbinTest, TwoOpenStoresOnOneFolderLoseNoItem) {
  const DWORD second = SB_OpenStore(m_storeFolder.c_str());
  ASSERT_NE(0u, second);
  zyntest::WriteBytes(m_files + L"\\shared.bin", "shared content");
  auto adder = [&](DWORD store) {
    for (int i = 0; i < 8; ++i) {
      QuarantineRecord record = RecordFor(m_files + L"\\shared.bin", L"t");
      EXPECT_TRUE(SB_AddItem(&record, store));
    }
  };
  std::thread one(adder, m_store), two(adder, second);
  // Both threads must finish before the count, because a find walks a snapshot and would miss
  // items added after it began.
  one.join();
  two.join();
  EXPECT_EQ(16, Count(m_store));
  SB_CloseStore(second);
}

TEST(StowbinOpen, RefusesWhatIsNoPlainFolder) {
  EXPECT_EQ(0u, SB_OpenStore(nullptr));
  EXPECT_EQ(0u, SB_OpenStore(L""));
  // The missing folder is refused, not created.
  EXPECT_EQ(0u, SB_OpenStore((TempFolder(L"zq-gone") + L"\\missing").c_str()));
  const std::wstring file = TempFolder(L"zq-file") + L"\\store";
  zyntest::WriteBytes(file, "x");
  EXPECT_EQ(0u, SB_OpenStore(file.c_str()));
  const std::wstring tooLong = TempFolder(L"zq-long") + L"\\" + std::wstring(240, L'n');
  EXPECT_EQ(0u, SB_OpenStore(tooLong.c_str()));
}

TEST(StowbinOpen, RefusesAFolderThatIsAReparsePoint) {
  // Wine shows a Unix symbolic link to a folder as a reparse point; /bin is one on merged-/usr
  // systems.
  const wchar_t* link = L"Z:\\bin";
  const DWORD attributes = GetFileAttributesW(link);
  // The failure value has every bit set, the reparse bit included, so it must be tested first or a
  // missing path would pass for a link.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    GTEST_SKIP() << "no linked folder on this machine";
  EXPECT_EQ(0u, SB_OpenStore(link));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CANT_ACCESS_FILE), GetLastError());
}

// What a DACL grants a SID, and whether that reaches the files created inside the folder.
struct Grant {
  ACCESS_MASK mask = 0;
  bool inherited = false;
};

// Adds up the allow entries for one well-known SID. A descriptor with a null DACL lets everyone in
// yet gives an empty Grant here, so a zero mask means little alone; the callers also check for
// grants that must be present.
Grant GrantOf(PSECURITY_DESCRIPTOR descriptor, WELL_KNOWN_SID_TYPE type) {
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof(sid);
  CreateWellKnownSid(type, nullptr, sid, &size);
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  Grant grant;
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace))) continue;
    // Only allow entries are understood: the mask of a deny entry would be added as if it were
    // granted, so another type fails the test.
    EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, ace->Header.AceType);
    // The SID is stored inside the entry starting at SidStart, so the address of that field is the
    // SID itself.
    if (!EqualSid(&ace->SidStart, sid)) continue;
    // Several entries may name the same SID, so their rights are combined.
    grant.mask |= ace->Mask;
    grant.inherited |= (ace->Header.AceFlags & OBJECT_INHERIT_ACE) != 0;
  }
  return grant;
}

// WRITE_DAC and WRITE_OWNER count as writing because their holder could grant himself the rest.
// The generic rights have bits of their own, which a test for the specific file rights alone would
// miss.
constexpr ACCESS_MASK kAnyWrite = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                  FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC |
                                  WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

TEST(StowbinSecurity, OnlySystemAndAdministratorsWriteOrReadItems) {
  SecurityDescriptor folder = StoreFolderSecurity();
  ASSERT_TRUE(folder);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(folder.get(), &control, &revision);
  EXPECT_TRUE(control & SE_DACL_PROTECTED);  // nothing the parent allows reaches the store
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  ASSERT_TRUE(GetSecurityDescriptorOwner(folder.get(), &owner, &defaulted));
  ASSERT_NE(nullptr, owner);  // not left to whoever made the folder
  EXPECT_TRUE(IsWellKnownSid(owner, WinBuiltinAdministratorsSid));
  for (WELL_KNOWN_SID_TYPE owner : {WinLocalSystemSid, WinBuiltinAdministratorsSid}) {
    const Grant grant = GrantOf(folder.get(), owner);
    EXPECT_EQ(static_cast<ACCESS_MASK>(FILE_ALL_ACCESS), grant.mask);
    EXPECT_TRUE(grant.inherited);
  }
  // Users may list the folder, but their entry does not pass to the files in it. That is why the
  // index has a descriptor of its own, checked below, which lets them read it.
  const Grant users = GrantOf(folder.get(), WinBuiltinUsersSid);
  EXPECT_TRUE(users.mask & FILE_LIST_DIRECTORY);
  EXPECT_EQ(0u, users.mask & kAnyWrite);
  EXPECT_FALSE(users.inherited);  // so the items' contents stay closed to users
  for (WELL_KNOWN_SID_TYPE other : {WinWorldSid, WinAuthenticatedUserSid, WinCreatorOwnerSid})
    EXPECT_EQ(0u, GrantOf(folder.get(), other).mask);

  SecurityDescriptor index = IndexFileSecurity();
  ASSERT_TRUE(index);
  const Grant readers = GrantOf(index.get(), WinBuiltinUsersSid);
  // Compared for equality, so any right beyond reading fails the test.
  EXPECT_EQ(static_cast<ACCESS_MASK>(FILE_GENERIC_READ), readers.mask);
  EXPECT_EQ(0u, GrantOf(index.get(), WinWorldSid).mask);

  // And the folder takes the DACL (Wine accepts it without keeping it).
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), ApplyStoreFolderSecurity(TempFolder(L"zq-acl")));
}

}  // namespace
