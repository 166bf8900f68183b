// The list tasks against a recording owner and output: reading ToKill.dat, the cloud check's
// batches, the copy of outside query records and the Plugins white-list import; and what is done
// to a listed file (on real files): only what the asking user may remove, the object its path
// names and the engine still finds a threat in is copied and removed, through one handle.
#include "ListTasks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <shlwapi.h>


#include "FileLinks.h"
#include "IZynScanner.h"
#include "ScannerMocks.h"
#include "ProtectSettings.h"
#include "StagedFolder.h"
#include "SystemFunctions.h"
#include "TestFiles.h"
#include "ToKillList.h"
#include "ZynHandle.h"

using ::testing::_;
using ::testing::DoAll;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::Return;

namespace {

// Plays the owner of the list tasks: it hands them mocks for the scan engine and the output, and
// keeps what they send in vectors that the tests read afterwards.
class RecordingOwner : public IScanListOwner {
 public:
  bool AcceptLastPath(LPCWSTR path) override {
    // Compares with the last accepted path only and ignores case, so "A" right after "a" is
    // refused, while "a", "b", "a" passes. Tests empty the field when the same path must be taken
    // again.
    if (StrCmpIW(last, path) == 0) return false;
    last = path;
    return true;
  }
  IZynScanner& Tasks() override { return tasks; }
  I_RPOutInterface* Output() override { return &output; }
  AVCacheCell* CacheCell() override { return &cell; }
  ScanProgressRecord& CurrentRecord() override { return record; }
  void FillRecord(const BDEngineResult& object, LPCWSTR, LPCWSTR) override {
    // Zeroed first because wcsncpy writes no terminator when the path has 259 characters or more.
    record = {};
    record.state = static_cast<int32_t>(object.verdict);
    wcsncpy(record.path, object.path, 259);
  }
  int SendFileResult() override {
    // Stores a copy, since the one current record is reused for the next file.
    results.push_back(record);
    return 0;
  }
  int SendItemsProcessed(const NetQueryBatchResult& result) override {
    batches.push_back(result);
    return 0;
  }

  CString last;
  NiceMock<MockTasks> tasks;
  NiceMock<MockOutput> output;
  AVCacheCell cell = {7};
  ScanProgressRecord record = {};
  std::vector<ScanProgressRecord> results;
  std::vector<NetQueryBatchResult> batches;
};

// The user's rights as the test sets them: whether the user may remove the files.
class FakeListSystem : public IListTaskSystem {
 public:
  bool UserMayDelete(DWORD processId, const CString& path) override {
    asked.push_back(static_cast<LPCWSTR>(path));
    // Both must hold: a task that asks for any process other than the client's gets a refusal even
    // when userMay is true.
    return processId == kUser && userMay;
  }
  static constexpr DWORD kUser = 4321;
  bool userMay = true;
  std::vector<std::wstring> asked;
};

// The length is only a claim and may exceed the data, which is filled whole. With a fill of 1, a
// 32-bit field copied from the block reads 0x01010101.
ScanItemBlock Block(uint32_t length, BYTE fill) {
  ScanItemBlock block = {};
  block.length = length;
  memset(block.data, fill, sizeof(block.data));
  return block;
}

// Gives the mocks working defaults, which a single test overrides with its own expectations. Files
// are real ones below the test's folder; the engine and the quarantine are simulated.
class ListTasksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ON_CALL(owner.output, FreeBuffer(_)).WillByDefault(Invoke([this](WListQueryRecord* record) {
      // The count lets a test compare the query records handed back with the items it collected.
      ++freed;
      delete record;
    }));
    ON_CALL(owner.tasks, GetClientPid()).WillByDefault(Return(FakeListSystem::kUser));
    // The engine finds a threat in what begins "THREAT", and cleans what also says "CLEANABLE".
    ON_CALL(owner.tasks, ScanHandle(_, _, _)).WillByDefault(Invoke([this](HANDLE file, LPCWSTR, BDScanResult* result) {
      char head[64] = {};
      DWORD read = 0;
      // The same handle may be scanned more than once, so reading starts at the beginning wherever
      // the last reader left it.
      SetFilePointer(file, 0, nullptr, FILE_BEGIN);
      // One byte less than the buffer keeps the final zero, so the head is a terminated string for
      // long files too.
      ReadFile(file, head, sizeof(head) - 1, &read, nullptr);
      // Verdict 3 stands for a threat and 1 for a file without one. Only the first six characters
      // decide, so "not THREAT" gives 1.
      result->verdict = std::string(head).compare(0, 6, "THREAT") == 0 ? 3 : 1;
      owner.record.state = static_cast<int32_t>(result->verdict);
      ++scans;
      return true;
    }));
    ON_CALL(owner.output, AddQuarantineFile(_, _, _, _, _)).WillByDefault(Invoke([](HANDLE, LPCWSTR, LPCWSTR, LPCWSTR, DWORD*) {
      // The name is a heap object that the caller owns and gives back through FreeString, which
      // deletes it below.
      return new CString(L"ZQ0001");
    }));
    ON_CALL(owner.output, FreeString(_)).WillByDefault(Invoke([](CString* name) { delete name; }));
  }
  std::wstring File(const wchar_t* name, const std::string& content) {
    const std::wstring path = zyntest::BinFolder() + L"listed\\" + name;
    EXPECT_TRUE(zyntest::WriteBytes(path, content));
    return path;
  }
  // One file listed (ToKill.dat) with its threat and handled by the list task: its result.
  int32_t Handle(const std::wstring& path, const wchar_t* threat = L"EICAR-Test-File") {
    {
      CToKillListWriter writer(GetToKillListPath());
      writer.Add(path.c_str(), threat);
      writer.Finish();
    }
    // Lets one test handle the same path several times; AcceptLastPath would otherwise refuse the
    // repeat.
    owner.last.Empty();
    tasks.LoadScanList(GetToKillListPath());
    // Drops whatever was sent while loading, so the value returned comes from BeforeFile or
    // AfterFile.
    owner.results.clear();
    EXPECT_TRUE(tasks.BeforeFile(path.c_str()));
    tasks.AfterFile(path.c_str());
    // INT32_MIN means that no result was sent, which differs from each state the tests expect of a
    // handled file.
    return owner.results.empty() ? INT32_MIN : owner.results.back().state;
  }
  void Collect(int count) {
    // The names differ because an item equal to the one before it is ignored.
    for (int i = 0; i < count; ++i) tasks.AddScanItem((L"item" + std::to_wstring(i)).c_str(), Block(592, 1));
  }

  RecordingOwner owner;
  bool online = true;
  FakeListSystem system;
  // Declared after the owner and the system it holds references to. The lambda reads the flag at
  // each call, so a test can go offline or online after construction.
  CScanListTasks tasks{owner, [this] { return online ? TRUE : FALSE; }, system};
  int freed = 0;
  int scans = 0;
};

// 250 items make queries of 100, 100 and 50, each answered by one record whose first field is the
// index of its first item: 0, 100 and 200.
TEST_F(ListTasksTest, CloudCheckAnswersInBatchesOfAHundred) {
  Collect(250);
  std::vector<DWORD> counts;
  EXPECT_CALL(owner.output, QueryNetWList(&owner.cell, _, _, _))
      .Times(3)
      .WillRepeatedly(Invoke([&](AVCacheCell*, WListQueryRecord**, DWORD count, DWORD* verdicts) {
        counts.push_back(count);
        // A nonzero verdict sets the answered entries apart from the untouched ones, which must
        // stay 0.
        for (DWORD i = 0; i < count; ++i) verdicts[i] = 1;
        return TRUE;
      }));
  EXPECT_EQ(tasks.CloudCheckResults(), 0);
  EXPECT_EQ(counts, (std::vector<DWORD>{100, 100, 50}));
  ASSERT_EQ(owner.batches.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(owner.batches[i].first, i * 100);
    EXPECT_EQ(owner.batches[i].count, counts[i]);
    EXPECT_EQ(owner.batches[i].reachable, 1u);
    EXPECT_EQ(owner.batches[i].verdict[counts[i] - 1], 1u);
    EXPECT_EQ(owner.batches[i].verdict[counts[i]], 0u);
  }
  // Each of the 250 query records has to come back through FreeBuffer.
  EXPECT_EQ(freed, 250);
}

// Offline, no query is made, yet the 150 items are still answered in records of 100 and 50, marked
// unreachable. The second half covers a query that is made and fails.
TEST_F(ListTasksTest, CloudCheckAnswersZeroWhenOfflineOrWhenTheQueryFails) {
  online = false;
  Collect(150);
  EXPECT_CALL(owner.output, QueryNetWList(_, _, _, _)).Times(0);
  tasks.CloudCheckResults();
  ASSERT_EQ(owner.batches.size(), 2u);  // no more verdicts in one record than it holds
  EXPECT_EQ(owner.batches[1].first, 100u);
  EXPECT_EQ(owner.batches[1].count, 50u);
  EXPECT_EQ(owner.batches[0].reachable, 0u);
  EXPECT_EQ(freed, 150);

  online = true;
  owner.batches.clear();
  owner.last.Empty();
  Collect(3);
  // The newest matching expectation wins, so this one takes the call although Times(0) above still
  // stands. A second query, or one with another count, would fail the test.
  EXPECT_CALL(owner.output, QueryNetWList(_, _, 3, _))
      .WillOnce(Invoke([](AVCacheCell*, WListQueryRecord**, DWORD, DWORD* verdicts) {
        // Written before the failure is returned: the verdict of a failed query must not reach the
        // answer, which is checked to be 0.
        verdicts[0] = 1;
        return FALSE;
      }));
  tasks.CloudCheckResults();
  ASSERT_EQ(owner.batches.size(), 1u);
  EXPECT_EQ(owner.batches[0].verdict[0], 0u);
}

TEST_F(ListTasksTest, StopEndsTheCloudCheckWithoutAnsweringTheRest) {
  Collect(250);
  int queries = 0;
  // Stop turns on once the first query has run, so it falls between that query and the sending of
  // its answer.
  ON_CALL(owner.tasks, IsStopRequested()).WillByDefault(Invoke([&] { return queries >= 1 ? TRUE : FALSE; }));
  ON_CALL(owner.output, QueryNetWList(_, _, _, _)).WillByDefault(Invoke([&](AVCacheCell*, WListQueryRecord**, DWORD, DWORD*) {
    // The running flag must be set for the length of the query and cleared again by the time the
    // check returns.
    EXPECT_TRUE(tasks.IsCloudQueryRunning());
    ++queries;
    return TRUE;
  }));
  // A stopped check returns 1, a completed one 0.
  EXPECT_EQ(tasks.CloudCheckResults(), 1);
  EXPECT_EQ(queries, 1);
  EXPECT_TRUE(owner.batches.empty());
  EXPECT_FALSE(tasks.IsCloudQueryRunning());
  // The records of the two batches that were never queried are freed as well.
  EXPECT_EQ(freed, 250);
}

// The block's bytes come from outside. The size field is passed on as it was, but the handle field
// must be null although its bytes were filled with 1 too.
TEST_F(ListTasksTest, OutsideQueryRecordsAreCopiedWithinOneRecordAndWithoutAHandle) {
  WListQueryRecord* seen = nullptr;
  EXPECT_CALL(owner.output, QueryNetWList(_, _, 1, _))
      .WillOnce(Invoke([&](AVCacheCell*, WListQueryRecord** records, DWORD, DWORD*) {
        seen = records[0];
        EXPECT_EQ(records[0]->cbSize, 0x01010101u);
        EXPECT_EQ(records[0]->hFile, nullptr);
        return TRUE;
      }));
  ON_CALL(owner.output, FreeBuffer(_)).WillByDefault(Invoke([&](WListQueryRecord* record) {
    // The record freed must be the very one that was queried, not a copy of it.
    EXPECT_EQ(record, seen);
    delete record;
  }));
  tasks.AddScanItem(L"a", Block(0xFFFFFFFF, 1));  // more than the block holds
  // Were this second item taken, the query would have a count of 2 and miss the expectation of
  // exactly 1.
  tasks.AddScanItem(L"A", Block(592, 2));          // the same text: ignored
  tasks.CloudCheckResults();
  ASSERT_NE(seen, nullptr);
}

// The count is the last index to read, not the number of entries: File=2 queues entries 0, 1 and 2
// and leaves out 3. Without a count it acts as 0, so just entry 0 is read. A path that repeats the
// one before it in other letter case is queued once, and a list without paths queues nothing.
TEST_F(ListTasksTest, ListFileEntriesUpToTheCountAreQueuedOnceEach) {
  const CString list = GetToKillListPath();
  struct Case {
    const char* text;
    std::vector<std::wstring> queued;
  } cases[] = {
      {"[Count]\r\nFile=2\r\n[Path]\r\n0=C:\\a.exe\r\n1=C:\\b.exe\r\n2=C:\\c.exe\r\n3=C:\\d.exe\r\n",
       {L"C:\\a.exe", L"C:\\b.exe", L"C:\\c.exe"}},
      {"[Path]\r\n0=C:\\a.exe\r\n1=C:\\b.exe\r\n", {L"C:\\a.exe"}},
      {"[Count]\r\nFile=1\r\n[Path]\r\n0=C:\\a.exe\r\n1=c:\\A.EXE\r\n", {L"C:\\a.exe"}},
      {"[Count]\r\nFile=\r\n", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> queued;
    // Set anew for each case, as the lambda refers to this round's vector. The newer expectation
    // outranks the older ones, whose vectors are gone.
    EXPECT_CALL(owner.tasks, AddPath(_)).WillRepeatedly(Invoke([&](LPCWSTR path) { queued.push_back(path); }));
    HANDLE file = CreateFileW(list, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, c.text, static_cast<DWORD>(strlen(c.text)), &written, nullptr);
    CloseHandle(file);
    // The third case begins with the a.exe that the second ended on, and would lose it as a repeat
    // otherwise.
    owner.last.Empty();
    tasks.LoadScanList(list);
    EXPECT_EQ(queued, c.queued) << c.text;
    // Loading uses the list up: the file is deleted even when nothing was queued.
    EXPECT_FALSE(PathFileExistsW(list));
  }
}

// The quarantine reports failure by a null name and gives the reason in its last argument. Status
// 4 leads to state 5, the same as for a removed file, yet here too the file must stay.
TEST_F(ListTasksTest, FailedQuarantineGivesTheResultOfItsStatusAndLeavesTheFile) {
  const struct {
    DWORD status;
    int32_t result;
  } cases[] = {{0, -102}, {1, -101}, {4, 5}, {3, -100}};
  for (const auto& c : cases) {
    const std::wstring path = File(L"listed.exe", "THREAT not Win32");
    EXPECT_CALL(owner.output, AddQuarantineFile(_, _, _, _, _))
        .WillOnce(DoAll(::testing::SetArgPointee<4>(c.status), Return(nullptr)));
    // No copy in quarantine, no removal: the kill must not even be tried.
    EXPECT_CALL(owner.output, KillFile(_)).Times(0);
    EXPECT_EQ(Handle(path), c.result) << c.status;
    EXPECT_TRUE(zyntest::Exists(path));
    ::testing::Mock::VerifyAndClearExpectations(&owner.output);
  }
}

// Status 2 is the one that leads to a retry. With stop already requested the single expected call
// must not be followed by another, and no state is sent for the file.
TEST_F(ListTasksTest, StopDuringTheQuarantineRetryEndsTheFileWithoutAResult) {
  const std::wstring path = File(L"busy.exe", "THREAT");
  EXPECT_CALL(owner.output, AddQuarantineFile(_, _, _, _, _))
      .WillOnce(DoAll(::testing::SetArgPointee<4>(2), Return(nullptr)));
  EXPECT_CALL(owner.tasks, IsStopRequested()).WillRepeatedly(Return(TRUE));
  EXPECT_EQ(Handle(path), INT32_MIN);
  EXPECT_TRUE(zyntest::Exists(path));
}

// What the list may name: a threat is copied and removed, a "Win32." one cleaned in place; a file
// the user may not remove, one the engine finds clean, one that is gone and one whose folder is a
// link now are left as they are (nothing copied, nothing removed).
TEST_F(ListTasksTest, OnlyAThreatTheUserMayRemoveAtThePathScannedIsActedOn) {
  const std::wstring elsewhere = zyntest::BinFolder() + L"elsewhere";
  // The target holds a threat and the user may remove it, so the link in its path is the sole
  // reason to leave it alone.
  zyntest::WriteBytes(elsewhere + L"\\victim.exe", "THREAT the target of a link");
  const std::wstring linked = zyntest::BinFolder() + L"linked";
  ASSERT_TRUE(zyntest::MakeFolderLink(linked, elsewhere));
  struct Case {
    const char* what;
    std::wstring path;
    bool userMay;
    // The state sent: 5 for removed or already gone, 2 for cleaned in place, 0 for left as it was.
    int32_t result;
    bool stays;
    // The cleaned file counts one copy as well, since it goes to quarantine although it stays in
    // its folder; the missing file has nothing to copy.
    int copies;
  } cases[] = {
      {"a threat", File(L"threat.com", "THREAT"), true, 5, false, 1},
      {"a Win32 threat cleaned", File(L"win32.exe", "THREAT CLEANABLE"), true, 2, true, 1},
      {"one the user may not remove", File(L"theirs.com", "THREAT"), false, 0, true, 0},
      {"one the engine finds clean", File(L"clean.com", "nothing to see"), true, 0, true, 0},
      {"one that is gone", zyntest::BinFolder() + L"listed\\gone.com", true, 5, false, 0},
      {"one reached through a link", linked + L"\\victim.exe", true, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    system.userMay = c.userMay;
    int copies = 0;
    EXPECT_CALL(owner.output, AddQuarantineFile(_, _, _, _, _)).WillRepeatedly(Invoke([&](HANDLE, LPCWSTR, LPCWSTR, LPCWSTR, DWORD*) {
      ++copies;
      return new CString(L"ZQ0001");
    }));
    // The default scan gives only 3 or 1, so the cleaned case scripts two scans of its own: the
    // first finds the threat, the second reports 2. A third scan would fail the test.
    if (c.result == 2)
      EXPECT_CALL(owner.tasks, ScanHandle(_, _, _)).WillOnce(Invoke([](HANDLE, LPCWSTR, BDScanResult* r) {
        r->verdict = 3;
        return true;
      })).WillOnce(Invoke([this](HANDLE, LPCWSTR, BDScanResult* r) {
        r->verdict = 2;
        owner.record.state = 2;
        return true;
      }));
    // The threat name selects the treatment: one beginning "Win32." is cleaned, the other is
    // removed.
    EXPECT_EQ(Handle(c.path, c.result == 2 ? L"Win32.Zyn.Sample" : L"EICAR-Test-File"), c.result);
    EXPECT_EQ(zyntest::Exists(c.path), c.stays);
    EXPECT_EQ(copies, c.copies);
    ::testing::Mock::VerifyAndClearExpectations(&owner.output);
    ::testing::Mock::VerifyAndClearExpectations(&owner.tasks);
    SetUp();
  }
  // Checked at the target's own path, since a removal through the link would have taken this file.
  EXPECT_TRUE(zyntest::Exists(elsewhere + L"\\victim.exe"));
  zyntest::RemoveFolderLink(linked);
}

// The deletion list (command 14) takes the same checks: a file the engine finds clean stays.
TEST_F(ListTasksTest, TheDeletionListRemovesOnlyWhatStillHoldsAThreat) {
  // Both files are listed under the same threat name, so only what the scan finds now can tell
  // them apart.
  const std::wstring threat = File(L"delete.com", "THREAT"), clean = File(L"keep.com", "clean");
  {
    CToKillListWriter writer(GetToKillListPath());
    writer.Add(threat.c_str(), L"EICAR-Test-File");
    writer.Add(clean.c_str(), L"EICAR-Test-File");
    writer.Finish();
  }
  tasks.LoadScanList2(GetToKillListPath());
  tasks.RunPendingDeletes();
  // Both files get a result, in list order: 5 for the one removed and 0 for the one kept.
  ASSERT_EQ(owner.results.size(), 2u);
  EXPECT_EQ(owner.results[0].state, 5);
  EXPECT_EQ(owner.results[1].state, 0);
  EXPECT_FALSE(zyntest::Exists(threat));
  EXPECT_TRUE(zyntest::Exists(clean));
}

// The running system's check acts as the user of the asking process: that user may remove a file
// that another program holds without sharing deletion (only that program keeps it from it), and
// without a process nothing may be removed.
TEST(ListTaskSystem, TheUserOfTheAskingProcessIsAskedWhetherItMayRemoveTheFile) {
  const std::wstring path = zyntest::BinFolder() + L"mine.com";
  ASSERT_TRUE(zyntest::WriteBytes(path, "x"));
  IListTaskSystem& system = IListTaskSystem::Default();
  // The asking process is the test itself, whose user has just created the file.
  EXPECT_TRUE(system.UserMayDelete(GetCurrentProcessId(), path.c_str()));
  EXPECT_FALSE(system.UserMayDelete(0, path.c_str()));
  EXPECT_FALSE(system.UserMayDelete(GetCurrentProcessId(), (path + L".missing").c_str()));
  // Opened without FILE_SHARE_DELETE, so opening the file for deletion meets a sharing violation
  // while this handle lives. It has to stay open until the last check.
  const ZynKernelHandle held(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_TRUE(system.UserMayDelete(GetCurrentProcessId(), path.c_str()));
}

TEST_F(ListTasksTest, PluginsWhiteListImportsOnlyWholeKeys) {
  // The result is ignored because the folder may exist already.
  CreateDirectoryW(GetPluginsFolder(), nullptr);
  const std::wstring name = L"white.md5";
  const CString path = GetPluginsFolder() + L"\\" + name.c_str();
  struct Case {
    std::string text;
    // The number of keys expected in one import. A key is a line of exactly 32 characters once the
    // blanks around it are trimmed, so both lines of the first text count; lines of 31 and 33 are
    // neither padded nor cut.
    DWORD keys;
  } cases[] = {
      {"0123456789abcdef0123456789abcdef\r\n  fedcba9876543210fedcba9876543210 \r\n", 2},
      {std::string(31, 'a') + "\r\n" + std::string(33, 'b') + "\r\n", 0},
  };
  for (const Case& c : cases) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, c.text.data(), static_cast<DWORD>(c.text.size()), &written, nullptr);
    CloseHandle(file);
    // With no valid key the import must not be called at all, not even with a count of 0.
    EXPECT_CALL(owner.output, InsertWhite(&owner.cell, _, c.keys)).Times(c.keys ? 1 : 0);
    PluginListBlock block = {};
    block.enabled = 1;
    // The block carries the bare file name; the task itself has to look for it in the Plugins
    // folder, where the file was written above.
    wcscpy(block.fileName, name.c_str());
    tasks.LoadPluginsList(block);
    ::testing::Mock::VerifyAndClearExpectations(&owner.output);
  }
  DeleteFileW(path);
}

}  // namespace
