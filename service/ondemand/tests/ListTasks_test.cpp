// The list tasks against a recording owner and output: reading ToKill.dat, the cloud check's
// batches, the copy of outside query records and the Plugins white-list import.
#include "ListTasks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <shlwapi.h>


#include "IZynScanner.h"
#include "ScannerMocks.h"
#include "ProtectSettings.h"
#include "SystemFunctions.h"
#include "ToKillList.h"

using ::testing::_;
using ::testing::DoAll;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::Return;

namespace {

class RecordingOwner : public IScanListOwner {
 public:
  bool AcceptLastPath(LPCWSTR path) override {
    if (StrCmpIW(last, path) == 0) return false;
    last = path;
    return true;
  }
  IZynScanner& Tasks() override { return tasks; }
  I_RPOutInterface* Output() override { return &output; }
  AVCacheCell* CacheCell() override { return &cell; }
  ScanProgressRecord& CurrentRecord() override { return record; }
  void FillRecord(const BDEngineResult& object, LPCWSTR, LPCWSTR) override {
    record = {};
    record.state = static_cast<int32_t>(object.verdict);
    wcsncpy(record.path, object.path, 259);
  }
  int SendFileResult() override {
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

ScanItemBlock Block(uint32_t length, BYTE fill) {
  ScanItemBlock block = {};
  block.length = length;
  memset(block.data, fill, sizeof(block.data));
  return block;
}

class ListTasksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ON_CALL(owner.output, FreeBuffer(_)).WillByDefault(Invoke([this](WListQueryRecord* record) {
      ++freed;
      delete record;
    }));
  }
  void Collect(int count) {
    for (int i = 0; i < count; ++i) tasks.AddScanItem((L"item" + std::to_wstring(i)).c_str(), Block(592, 1));
  }

  RecordingOwner owner;
  bool online = true;
  CScanListTasks tasks{owner, [this] { return online ? TRUE : FALSE; }};
  int freed = 0;
};

TEST_F(ListTasksTest, CloudCheckAnswersInBatchesOfAHundred) {
  Collect(250);
  std::vector<DWORD> counts;
  EXPECT_CALL(owner.output, QueryNetWList(&owner.cell, _, _, _))
      .Times(3)
      .WillRepeatedly(Invoke([&](AVCacheCell*, WListQueryRecord**, DWORD count, DWORD* verdicts) {
        counts.push_back(count);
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
  EXPECT_EQ(freed, 250);
}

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
  EXPECT_CALL(owner.output, QueryNetWList(_, _, 3, _))
      .WillOnce(Invoke([](AVCacheCell*, WListQueryRecord**, DWORD, DWORD* verdicts) {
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
  ON_CALL(owner.tasks, IsStopRequested()).WillByDefault(Invoke([&] { return queries >= 1 ? TRUE : FALSE; }));
  ON_CALL(owner.output, QueryNetWList(_, _, _, _)).WillByDefault(Invoke([&](AVCacheCell*, WListQueryRecord**, DWORD, DWORD*) {
    EXPECT_TRUE(tasks.IsCloudQueryRunning());
    ++queries;
    return TRUE;
  }));
  EXPECT_EQ(tasks.CloudCheckResults(), 1);
  EXPECT_EQ(queries, 1);
  EXPECT_TRUE(owner.batches.empty());
  EXPECT_FALSE(tasks.IsCloudQueryRunning());
  EXPECT_EQ(freed, 250);
}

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
    EXPECT_EQ(record, seen);
    delete record;
  }));
  tasks.AddScanItem(L"a", Block(0xFFFFFFFF, 1));  // more than the block holds
  tasks.AddScanItem(L"A", Block(592, 2));          // the same text: ignored
  tasks.CloudCheckResults();
  ASSERT_NE(seen, nullptr);
}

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
    EXPECT_CALL(owner.tasks, AddPath(_)).WillRepeatedly(Invoke([&](LPCWSTR path) { queued.push_back(path); }));
    HANDLE file = CreateFileW(list, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, c.text, static_cast<DWORD>(strlen(c.text)), &written, nullptr);
    CloseHandle(file);
    owner.last.Empty();
    tasks.LoadScanList(list);
    EXPECT_EQ(queued, c.queued) << c.text;
    EXPECT_FALSE(PathFileExistsW(list));
  }
}

TEST_F(ListTasksTest, FailedQuarantineGivesTheResultOfItsStatusAndLeavesTheFile) {
  const struct {
    DWORD status;
    int32_t result;
  } cases[] = {{0, -102}, {1, -101}, {4, 5}, {3, -100}};
  for (const auto& c : cases) {
    EXPECT_CALL(owner.output, AddQuarantine(_, _, 0, _, _, _))
        .WillOnce(DoAll(::testing::SetArgPointee<5>(c.status), Return(nullptr)));
    EXPECT_CALL(owner.output, KillFile(_)).Times(0);
    EXPECT_TRUE(tasks.BeforeFile(L"C:\\listed.exe"));  // not a "Win32." threat: no engine scan
    EXPECT_TRUE(tasks.AfterFile(L"C:\\listed.exe"));
    ASSERT_FALSE(owner.results.empty());
    EXPECT_EQ(owner.results.back().state, c.result) << c.status;
    ::testing::Mock::VerifyAndClearExpectations(&owner.output);
  }
}

TEST_F(ListTasksTest, StopDuringTheQuarantineRetryEndsTheFileWithoutAResult) {
  owner.record.path[0] = L'x';  // the previous file's record
  EXPECT_CALL(owner.output, AddQuarantine(_, _, _, _, _, _))
      .WillOnce(DoAll(::testing::SetArgPointee<5>(2), Return(nullptr)));
  EXPECT_CALL(owner.tasks, IsStopRequested()).WillRepeatedly(Return(TRUE));
  EXPECT_TRUE(tasks.BeforeFile(L"C:\\busy.exe"));
  tasks.AfterFile(L"C:\\busy.exe");
  EXPECT_TRUE(owner.results.empty());
}

TEST_F(ListTasksTest, PluginsWhiteListImportsOnlyWholeKeys) {
  CreateDirectoryW(GetPluginsFolder(), nullptr);
  const std::wstring name = L"white.md5";
  const CString path = GetPluginsFolder() + L"\\" + name.c_str();
  struct Case {
    std::string text;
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
    EXPECT_CALL(owner.output, InsertWhite(&owner.cell, _, c.keys)).Times(c.keys ? 1 : 0);
    PluginListBlock block = {};
    block.enabled = 1;
    wcscpy(block.fileName, name.c_str());
    tasks.LoadPluginsList(block);
    ::testing::Mock::VerifyAndClearExpectations(&owner.output);
  }
  DeleteFileW(path);
}

}  // namespace
