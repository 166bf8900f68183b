// The scanner's command handlers and scan events, with the task engine, the list tasks, the
// output object and the host's callback replaced by mocks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include <SystemFunctions.h>
#include "ZynHandle.h"

#include "RPScannerImpl.h"
#include "ThreatNames.h"
#include "ScannerMocks.h"

namespace {

using testing::_;
using testing::NiceMock;
using testing::Return;

// Compares the characters, not the address, of an argument that converts to LPCWSTR.
MATCHER_P(IsText, text, "") { return std::wstring(static_cast<LPCWSTR>(arg)) == text; }

class MockListTasks : public IScanListTasks {
 public:
  MOCK_METHOD(void, LoadScanList, (LPCWSTR), (override));
  MOCK_METHOD(void, LoadScanList2, (LPCWSTR), (override));
  MOCK_METHOD(void, AddScanItem, (LPCWSTR, const ScanItemBlock&), (override));
  MOCK_METHOD(void, LoadPluginsList, (const PluginListBlock&), (override));
  MOCK_METHOD(bool, BeforeFile, (LPCWSTR), (override));
  MOCK_METHOD(void, ListObject, (const BDEngineResult&, int*), (override));
  MOCK_METHOD(bool, AfterFile, (LPCWSTR), (override));
  MOCK_METHOD(int, RunPendingDeletes, (), (override));
  MOCK_METHOD(int, CloudCheckResults, (), (override));
  MOCK_METHOD(void, OnTaskFinished, (DWORD), (override));
  MOCK_METHOD(bool, IsCloudQueryRunning, (), (const, override));
};

// Keeps a copy of every progress record, since the scanner reuses its own.
class RecordingCallback : public I_RPScannerCallback {
 public:
  int OnScanState(const ScanStateChange* change) override {
    states.push_back(*change);
    return 0;
  }
  int OnScanProgress(const ScanProgressRecord* record, const CloudQueryBlock* extra) override {
    progress.push_back(*record);
    // The bytes are copied during the call, because the block is the scanner's own. The marker
    // text keeps a missing block apart from an empty one.
    extras.push_back(extra ? std::string(reinterpret_cast<const char*>(extra->data), extra->length)
                           : std::string("(none)"));
    return 0;
  }
  int OnFileResult(const ScanProgressRecord* record) override {
    results.push_back(*record);
    return 0;
  }
  int OnItemsProcessed(const NetQueryBatchResult*) override { return 0; }
  int OnScanError(const ScanErrorCode* code) override {
    errors.push_back(*code);
    return 0;
  }
  std::vector<ScanStateChange> states;
  std::vector<ScanProgressRecord> progress;
  std::vector<std::string> extras;
  std::vector<ScanProgressRecord> results;
  std::vector<int> errors;
};

// Builds a scanner around mocks. The scanner owns the engine and list-task mocks, and the raw
// pointers kept here are for setting expectations, so they may be used only while the scanner
// lives. The output and callback are borrowed and are declared before the scanner, so they outlive
// it.
class RPScannerImplTest : public testing::Test {
 protected:
  RPScannerImplTest() {
    RPScannerParts parts;
    parts.makeTasks = [this](volatile LONG*) {
      std::unique_ptr<NiceMock<MockTasks>> tasks(new NiceMock<MockTasks>);
      m_tasks = tasks.get();
      // Without this default the mock would report state 0, and tests that need a running task
      // would each have to set it.
      ON_CALL(*tasks, GetState()).WillByDefault(Return(kTaskRunning));
      return std::unique_ptr<IZynScanner>(std::move(tasks));
    };
    parts.makeListTasks = [this](IScanListOwner&) {
      std::unique_ptr<NiceMock<MockListTasks>> lists(new NiceMock<MockListTasks>);
      m_lists = lists.get();
      return std::unique_ptr<IScanListTasks>(std::move(lists));
    };
    // Must be in place before CreateWhiteCache, which takes the cell once.
    ON_CALL(m_output, CreateAVCache()).WillByDefault(Return(&m_cell));
    m_scanner.reset(new CRPScanner_Impl(&m_output, nullptr, nullptr, parts));
    m_scanner->CreateWhiteCache();
    m_scanner->SetCallback(&m_callback);
  }
  // Destroying the scanner destroys the mocks it owns, and gMock then checks their expectations.
  ~RPScannerImplTest() override { m_scanner.reset(); }

  static BDEngineResult Object(DWORD kind, DWORD verdict, const wchar_t* path,
                               const wchar_t* name, const wchar_t* threat = L"") {
    BDEngineResult object = {};
    object.kind = kind;
    // This value and the action below are fixed, so that a test can find them again in the
    // progress record.
    object.valueB = 7;
    object.verdict = verdict;
    object.action = 1;
    object.path = path;
    object.name = name;
    object.threat = threat;
    return object;
  }
  int Report(BDEngineResult object, int context = 3) {
    // Starts at a value no test expects, so an answer the scanner left unwritten shows up. The
    // default context 3 leads to progress records; 4 leads to the list task.
    int answer = -5;
    m_scanner->OnScanObject(&object, &answer, context);
    return answer;
  }

  AVCacheCell m_cell = {7};
  NiceMock<MockOutput> m_output;
  RecordingCallback m_callback;
  NiceMock<MockTasks>* m_tasks = nullptr;
  NiceMock<MockListTasks>* m_lists = nullptr;
  std::unique_ptr<CRPScanner_Impl> m_scanner;
};

TEST_F(RPScannerImplTest, ScanTypesQueueTheirTaskCommands) {
  // gMock tries the newest matching expectation first, so those added in the loop do not hide this
  // one for the detaching call.
  EXPECT_CALL(*m_tasks, SetEvents(nullptr, 0));  // at the end
  EXPECT_CALL(*m_tasks, QueueQuick());
  EXPECT_CALL(*m_tasks, QueueFull());
  EXPECT_CALL(*m_tasks, QueueCustom());
  EXPECT_CALL(*m_tasks, QueueList());
  EXPECT_CALL(*m_tasks, QueueEvent(kTaskPendingDeletes, 0));
  EXPECT_CALL(*m_tasks, QueueEvent(kTaskCloudCheck, 0));
  // Nine types meet six queue calls, each expected once: two types that reached the same call
  // would fail the test.
  for (int type : {1, 2, 3, 4, 5, 16, 17, 19, 0}) {
    EXPECT_CALL(*m_tasks, SetEvents(static_cast<IScanTaskEvents*>(m_scanner.get()), type));
    m_scanner->StartScan(type);
  }
  // Starting a scan sends no state event by itself; those come from the engine through
  // OnStateChanged.
  EXPECT_TRUE(m_callback.states.empty());
}

TEST_F(RPScannerImplTest, APathIsQueuedOnceUntilTheTaskEnds) {
  EXPECT_CALL(*m_tasks, AddPath(testing::StrEq(L"C:\\Data"))).Times(2);
  m_scanner->AddScanPath(L"C:\\Data");
  // Differs from the last path only in case and is therefore dropped. OnFinished then forgets the
  // last path, so the third call queues again and makes the expected total two.
  m_scanner->AddScanPath(L"c:\\data");
  m_scanner->OnFinished(2);
  m_scanner->AddScanPath(L"C:\\Data");
}

TEST_F(RPScannerImplTest, ScanningAndIdleFollowTheTaskState) {
  struct Case {
    LONG state;
    DWORD idle;
  };
  // In these four states IsScanning gives 0, while IsIdle gives 1 only for states 2 and 3.
  for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{3, 1}, Case{5, 0}}) {
    EXPECT_CALL(*m_tasks, GetState()).WillRepeatedly(Return(c.state));
    EXPECT_EQ(0u, m_scanner->IsScanning());
    EXPECT_EQ(c.idle, m_scanner->IsIdle());
  }
  EXPECT_CALL(*m_tasks, GetState()).WillRepeatedly(Return(kTaskRunning));
  // IsIdle also gives 1 for a running task, so it is not the opposite of IsScanning.
  EXPECT_EQ(1u, m_scanner->IsIdle());
  m_scanner->OnReset(0);
  EXPECT_EQ(1u, m_scanner->IsScanning());  // the system areas
  // A kind 3 object moves the answer from 1 to 2. After the second reset OnFileScanBegin does the
  // same without such an object.
  Report(Object(3, 0, L"<System>", L"<System>=>HKEY_LOCAL_MACHINE\\Run"));
  EXPECT_EQ(2u, m_scanner->IsScanning());
  m_scanner->OnReset(0);
  m_scanner->OnFileScanBegin();
  EXPECT_EQ(2u, m_scanner->IsScanning());
}

TEST_F(RPScannerImplTest, FoldersAndTheBareSystemObjectAreNotReported) {
  wchar_t folder[MAX_PATH];
  // The current directory is sure to exist as a folder, which the scanner has to find out from the
  // disk.
  GetCurrentDirectoryW(MAX_PATH, folder);
  Report(Object(0, 0, folder, folder));
  Report(Object(0, 0, L"<System>", L"<System>"));
  Report(Object(0, 0, L"<System>", L"<System>=>HKEY_CURRENT_USER\\Run\\x"));
  // A file that no longer exists is not taken for a folder and is still reported.
  Report(Object(0, 0, L"C:\\gone\\deleted.exe", L"C:\\gone\\deleted.exe"));
  // Of the four objects the folder and the bare system object are dropped; a system object with an
  // item behind it stays.
  ASSERT_EQ(2u, m_callback.progress.size());
  EXPECT_STREQ(L"<System>=>HKEY_CURRENT_USER\\Run\\x", m_callback.progress[0].name);
  EXPECT_STREQ(L"C:\\gone\\deleted.exe", m_callback.progress[1].path);
}

TEST_F(RPScannerImplTest, ACleanObjectIsReportedAsTheEngineSawIt) {
  // The file count is read from the engine, while the object count is the scanner's own: 41
  // against 1 in the record below.
  EXPECT_CALL(*m_tasks, GetFileCounter()).WillRepeatedly(Return(41));
  m_scanner->OnReset(2);
  // The total is put together from a low and a high half: low 5 and high 1 give 2^32 + 5.
  m_scanner->OnSizeCounter(5, 1, FALSE);
  // Longer than the record's text field, so the name must arrive cut to 259 characters with its
  // terminator.
  const std::wstring longName(400, L'n');
  EXPECT_EQ(0, Report(Object(1, 0, L"C:\\a.zip", longName.c_str(), L"")));
  ASSERT_EQ(1u, m_callback.progress.size());
  const ScanProgressRecord& record = m_callback.progress[0];
  // The host sends the record as raw bytes, so a change of its size changes the message; this
  // number makes such a change visible.
  EXPECT_EQ(1616u, record.size);
  EXPECT_EQ(1u, record.objects);
  EXPECT_EQ(41u, record.files);
  EXPECT_EQ((1ull << 32) + 5, record.total);
  EXPECT_EQ(1u, record.kind);
  EXPECT_EQ(7u, record.engineValue);
  EXPECT_EQ(0, record.state);
  EXPECT_EQ(1u, record.action);
  EXPECT_EQ(0u, record.split);
  EXPECT_EQ(std::wstring(259, L'n'), record.name);
  EXPECT_EQ("(none)", m_callback.extras[0]);
}

TEST_F(RPScannerImplTest, AThreatOnAWhiteListedFileIsReportedWhite) {
  EXPECT_CALL(m_output, IsPathInUserWhiteList(testing::StrEq(L"C:\\t\\evil.exe")))
      .WillOnce(Return(TRUE));
  // A hit in the user's white list settles the matter, so the local list must not be asked.
  EXPECT_CALL(m_output, QueryLocalWList(_, _, _, _, _, _)).Times(0);
  Report(Object(0, 3, L"C:\\t\\evil.exe", L"C:\\t\\evil.exe", L"EICAR-Test"));
  ASSERT_EQ(1u, m_callback.progress.size());
  // State 11 takes the place of the engine's 3, and the threat name is emptied.
  EXPECT_EQ(11, m_callback.progress[0].state);
  EXPECT_STREQ(L"", m_callback.progress[0].threat);
  EXPECT_EQ("(none)", m_callback.extras[0]);
}

TEST_F(RPScannerImplTest, AThreatTheCloudShouldJudgeCarriesItsQueryRecord) {
  WListQueryRecord query = {};
  query.cbSize = sizeof(query);
  query.dwCloud = 1;
  EXPECT_CALL(m_output, QueryLocalWList(&m_cell, testing::StrEq(L"C:\\t\\evil.exe"), nullptr, _,
                                        _, _))
      .WillOnce([&](AVCacheCell*, LPCWSTR, HANDLE, DWORD* verdict, DWORD* cloud, DWORD* size) {
        *verdict = 0;
        *cloud = 1;
        *size = sizeof(query);
        return &query;
      });
  // The query buffer comes from the output object and must go back to it exactly once. The scanner
  // sends a copy of the bytes.
  EXPECT_CALL(m_output, FreeBuffer(&query));
  Report(Object(0, 4, L"C:\\t\\evil.exe", L"C:\\t\\evil.exe", L"Trojan.X"));
  ASSERT_EQ(1u, m_callback.progress.size());
  EXPECT_EQ(4, m_callback.progress[0].state);
  EXPECT_STREQ(L"Trojan.X", m_callback.progress[0].threat);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&query), sizeof(query)),
            m_callback.extras[0]);
}

TEST_F(RPScannerImplTest, ArchivesAndArfpEntriesAreNotAskedOfTheLocalWhiteList) {
  EXPECT_CALL(m_output, QueryLocalWList(_, _, _, _, _, _)).Times(0);
  // The general answer is set first, because gMock prefers the later, more specific expectation
  // for C:\b.exe.
  EXPECT_CALL(m_output, IsInArfpList(_, _)).WillRepeatedly(Return(FALSE));
  EXPECT_CALL(m_output, IsInArfpList(IsText(L"C:\\b.exe"), IsText(L"Gen.Y")))
      .WillOnce(Return(TRUE));
  // The upper-case extension shows that archives are recognised without regard to case.
  Report(Object(0, 3, L"C:\\t\\bundle.ZIP", L"C:\\t\\bundle.ZIP", L"Gen.X"));
  Report(Object(0, 3, L"C:\\b.exe", L"C:\\b.exe", L"Gen.Y"));
  ASSERT_EQ(2u, m_callback.progress.size());
  // The archive keeps its threat state 3; the listed entry turns into 11.
  EXPECT_EQ(3, m_callback.progress[0].state);
  EXPECT_EQ(11, m_callback.progress[1].state);
}

TEST_F(RPScannerImplTest, ARegistryThreatIsSplitIntoPathAndName) {
  const wchar_t* item = L"<System>=>HKEY_LOCAL_MACHINE\\Software\\Run\\bad";
  CString shortText, fullText;
  // The expected texts come from the same helper, so this test checks where they end up and not
  // how they are cleaned.
  ASSERT_TRUE(CleanRegistryItemText(item, shortText, fullText));
  // The user's white list is asked about the short text, which also becomes the record's path; the
  // full text becomes its name.
  EXPECT_CALL(m_output, IsPathInUserWhiteList(testing::StrEq(std::wstring(shortText))));
  Report(Object(3, 3, L"<System>", item, L"Win32.Bad"));
  ASSERT_EQ(1u, m_callback.progress.size());
  EXPECT_EQ(1u, m_callback.progress[0].split);
  EXPECT_STREQ(shortText, m_callback.progress[0].path);
  EXPECT_STREQ(fullText, m_callback.progress[0].name);
}

TEST_F(RPScannerImplTest, AStopRequestAnswersOneAndReportsNothing) {
  // One expected call means that the scanner leaves at its first check for a stop.
  EXPECT_CALL(*m_tasks, IsStopRequested()).WillOnce(Return(TRUE));
  EXPECT_EQ(1, Report(Object(0, 3, L"C:\\x.exe", L"C:\\x.exe", L"T")));
  // A stop seen after the white-list check.
  EXPECT_CALL(*m_tasks, IsStopRequested())
      .WillOnce(Return(FALSE))
      .WillOnce(Return(TRUE));
  // The first check lets the object through and the second ends it, so the threat is still not
  // reported.
  EXPECT_EQ(1, Report(Object(0, 3, L"C:\\x.exe", L"C:\\x.exe", L"T")));
  EXPECT_TRUE(m_callback.progress.empty());
}

TEST_F(RPScannerImplTest, ListHandlingObjectsGoToTheListTask) {
  EXPECT_CALL(*m_lists, ListObject(_, _)).WillOnce([](const BDEngineResult&, int* answer) {
    *answer = 2;
  });
  // Context 4 hands the object to the list task, whose answer 2 comes back unchanged and without a
  // progress record.
  EXPECT_EQ(2, Report(Object(0, 3, L"C:\\x.exe", L"C:\\x.exe", L"Win32.T"), 4));
  EXPECT_TRUE(m_callback.progress.empty());
}

TEST_F(RPScannerImplTest, FileStepsBelongToTheListTaskOnlyInTask3) {
  EXPECT_CALL(m_output, IsPathInUserWhiteList(testing::StrEq(L"C:\\w.exe"))).WillOnce(Return(TRUE));
  // OnReset tells the scanner which task runs. In task 2 it decides by the user's white list
  // itself.
  m_scanner->OnReset(2);
  EXPECT_TRUE(m_scanner->BeforeFile(L"C:\\w.exe"));
  EXPECT_TRUE(m_scanner->AfterFile(L"C:\\w.exe"));
  m_scanner->OnReset(3);
  // In task 3 the list task's answers are returned as they are: false here, where the same path
  // gave true before. The white list is expected only once, so it must not be asked again.
  EXPECT_CALL(*m_lists, BeforeFile(testing::StrEq(L"C:\\w.exe"))).WillOnce(Return(false));
  EXPECT_CALL(*m_lists, AfterFile(testing::StrEq(L"C:\\w.exe"))).WillOnce(Return(true));
  EXPECT_FALSE(m_scanner->BeforeFile(L"C:\\w.exe"));
  EXPECT_TRUE(m_scanner->AfterFile(L"C:\\w.exe"));
}

TEST_F(RPScannerImplTest, EventsRunTheirTasks) {
  EXPECT_CALL(*m_lists, CloudCheckResults()).WillOnce(Return(1));
  EXPECT_CALL(*m_lists, RunPendingDeletes()).WillOnce(Return(9));
  EXPECT_EQ(1, m_scanner->OnEvent(kTaskCloudCheck, 0));
  // The 9 from the pending deletes is not passed on, unlike the cloud check's result; an unknown
  // event gives -2.
  EXPECT_EQ(0, m_scanner->OnEvent(kTaskPendingDeletes, 0));
  EXPECT_EQ(-2, m_scanner->OnEvent(1000, 0));
  EXPECT_CALL(*m_lists, OnTaskFinished(kTaskCloudCheck));
  m_scanner->OnFinished(kTaskCloudCheck);
}

TEST_F(RPScannerImplTest, StopRestartsTheCacheOnlyDuringACloudQuery) {
  EXPECT_CALL(*m_tasks, Stop()).Times(3);
  // The first Stop finds no query running and leaves the cache alone; the second and StopAll find
  // one, which makes two restarts for three stops.
  EXPECT_CALL(*m_lists, IsCloudQueryRunning()).WillOnce(Return(false)).WillRepeatedly(Return(true));
  EXPECT_CALL(m_output, RestartAVCache(&m_cell)).Times(2);
  // Expected once for the three calls, since StopAll alone also empties the queue.
  EXPECT_CALL(*m_tasks, ClearCommands());
  m_scanner->Stop();
  m_scanner->Stop();
  m_scanner->StopAll();
}

TEST_F(RPScannerImplTest, SkipAbortsOnlyTheObjectBeingScanned) {
  // Reporting an object makes it the current one, with which SkipFile compares its path.
  Report(Object(0, 0, L"C:\\now.exe", L"C:\\now.exe"));
  EXPECT_CALL(*m_tasks, AbortCurrentObject()).Times(1);
  m_scanner->SkipFile(L"C:\\other.exe");
  // The comparison minds case, unlike the one for added paths, so this call aborts nothing and
  // only the last one does.
  m_scanner->SkipFile(L"C:\\NOW.exe");
  m_scanner->SkipFile(L"C:\\now.exe");
}

TEST_F(RPScannerImplTest, StatesAndErrorsReachTheCallback) {
  m_scanner->OnStateChanged(2, 4, nullptr);
  m_scanner->OnError(7);
  ASSERT_EQ(1u, m_callback.states.size());
  EXPECT_EQ(2, m_callback.states[0].previous);
  EXPECT_EQ(4, m_callback.states[0].current);
  EXPECT_EQ(std::vector<int>{7}, m_callback.errors);
  m_scanner->SetCallback(nullptr);
  // With no callback set the error is dropped, so the count stays at one.
  m_scanner->OnError(8);
  EXPECT_EQ(1u, m_callback.errors.size());
}

// An event blocked on its way (the main program has not answered yet) holds no lock, yet the
// callback is not taken away under it.
TEST_F(RPScannerImplTest, ACallbackIsReplacedOnlyAfterTheEventsOnTheirWay) {
  struct BlockedCallback : RecordingCallback {
    ZynKernelHandle entered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    ZynKernelHandle release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    int OnScanError(const ScanErrorCode* code) override {
      // Tells the test that the call is inside the callback, then holds it there until the release
      // event is set.
      SetEvent(entered.Get());
      WaitForSingleObject(release.Get(), INFINITE);
      return RecordingCallback::OnScanError(code);
    }
  } blocked;
  m_scanner->SetCallback(&blocked);
  std::thread sender([&] { m_scanner->OnError(5); });
  // The replacer may start only after this point; earlier there might be no call on its way to
  // wait for.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(blocked.entered.Get(), 10000));
  EXPECT_EQ(1u, m_scanner->IsIdle());  // the scanner answers meanwhile
  std::atomic<bool> replaced(false);
  std::thread replacer([&] {
    m_scanner->SetCallback(nullptr);
    replaced = true;
  });
  // Gives a SetCallback that does not wait enough time to return and be noticed by the check
  // below.
  Sleep(300);
  EXPECT_FALSE(replaced);
  SetEvent(blocked.release.Get());
  sender.join();
  replacer.join();
  EXPECT_TRUE(replaced);
  // The delayed error still reached the old callback, which is a local object and may go only now
  // that the scanner has let go of it.
  EXPECT_EQ(std::vector<int>{5}, blocked.errors);
}

TEST(RPScannerNames, Archives) {
  struct Case {
    const wchar_t* path;
    bool archive;
  };
  // The whole extension has to match: ".gz" counts although nothing stands before the dot, "gz"
  // lacks the dot, and "x.zipx" merely begins like an archive.
  const Case cases[] = {{L"a.7z", true},   {L".gz", true},       {L"x.TGZ", true},
                        {L"x.iso", true},  {L"x.exe", false},    {L"gz", false},
                        {L"", false},      {L"x.zipx", false},   {L"c:\\a.Lzh", true}};
  for (const Case& c : cases)
    EXPECT_EQ(c.archive, IsArchiveName(c.path)) << std::wstring(c.path).size();
  EXPECT_TRUE(IsWin32ThreatName(L"Win32.Test"));
  // The prefix is matched with case and includes the dot, so "win32.Test" and a bare "Win32" both
  // fail.
  EXPECT_FALSE(IsWin32ThreatName(L"win32.Test"));
  EXPECT_FALSE(IsWin32ThreatName(L"Win32"));
}

}  // namespace
