// The scan-task engine over generated folder trees, with a recording engine adapter and a system
// whose Windows folder, version and drives the test picks. The test program runs in a program
// folder of its own, whose setting.ini the tests write.
#include "ScanTaskEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ProtectSettings.h"
#include "ScanTaskFakes.h"
#include "StagedFolder.h"
#include "TestFiles.h"

using scantest::FakeEngine;
using scantest::FakeSystem;
using scantest::RecordingEvents;

namespace {

std::wstring Folder() { return static_cast<LPCWSTR>(GetModuleFolder()); }

void Setting(const wchar_t* key, int value) { WriteSettingInt(GetSettingIniPath(), key, value); }

std::set<std::wstring> AsSet(const std::vector<std::wstring>& items) { return {items.begin(), items.end()}; }

class ScanTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteFileW(GetSettingIniPath());
    tree = Folder() + L"tree";
    zyntest::DeleteTree(tree);
    CreateDirectoryW(tree.c_str(), nullptr);
  }
  void TearDown() override {
    scanner.reset();
    zyntest::DeleteTree(tree);
  }
  CZynScanner& Start(int scanType) {
    scanner = std::make_unique<CZynScanner>(&engineStart, system);
    events.tasks = scanner.get();
    scanner->SetEvents(&events, scanType);
    return *scanner;
  }

  std::wstring tree;
  FakeEngine engine;
  FakeSystem system{&engine};
  RecordingEvents events;
  volatile LONG engineStart = kEngineStartReady;
  std::unique_ptr<CZynScanner> scanner;
};

TEST_F(ScanTaskTest, CustomScanWalksFoldersAndFilesAndReportsEachStep) {
  ASSERT_TRUE(zyntest::WriteBytes(tree + L"\\a.txt", "data"));
  ASSERT_TRUE(zyntest::WriteBytes(tree + L"\\sub\\b.exe", "data"));
  ASSERT_TRUE(zyntest::WriteBytes(tree + L"\\sub\\.dotfile", "data"));
  ASSERT_TRUE(zyntest::WriteBytes(tree + L"\\.hidden\\c.exe", "data"));
  ASSERT_TRUE(zyntest::WriteBytes(tree + L"\\single.dll", "data"));
  // A file whose full path reaches 260 characters is left out, as is a folder of over 254.
  const std::wstring deep = tree + L"\\" + std::wstring(250 - tree.size(), L'd');
  CreateDirectoryW(deep.c_str(), nullptr);
  ASSERT_TRUE(zyntest::WriteBytes(L"\\\\?\\" + deep + L"\\" + std::wstring(10, L'f'), "data"));
  ASSERT_TRUE(zyntest::WriteBytes(tree + L"\\locked.bin", "data"));
  HANDLE locked = CreateFileW((tree + L"\\locked.bin").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);

  CZynScanner& tasks = Start(3);
  tasks.AddPath((tree + L"\\").c_str());
  tasks.AddPath((tree + L"\\single.dll").c_str());
  tasks.QueueCustom();
  ASSERT_TRUE(events.WaitFinished(1));
  CloseHandle(locked);

  // Names beginning with a dot are files and folders like any other.
  EXPECT_EQ(AsSet(engine.Scanned()),
            (std::set<std::wstring>{tree + L"\\a.txt", tree + L"\\sub\\b.exe", tree + L"\\sub\\.dotfile",
                                    tree + L"\\.hidden\\c.exe", tree + L"\\single.dll"}));
  EXPECT_EQ(engine.Scanned().size(), 6u);  // single.dll in the walk and on its own
  EXPECT_EQ(tasks.GetFileCounter(), 6u);
  // Each file is read through the handle of the open that proved it readable, never opened again.
  EXPECT_EQ(engine.ReadableHandles(), 6);
  EXPECT_EQ(engine.ScansByPath(), 0);
  // The locked file is offered to the events but not scanned; the long path is not offered.
  const std::set<std::wstring> before = AsSet(events.Entries(L"before "));
  EXPECT_EQ(before.count(tree + L"\\locked.bin"), 1u);
  EXPECT_EQ(AsSet(events.Entries(L"after ")), before);
  EXPECT_EQ(before.size(), 6u);
  EXPECT_EQ(events.Entries(L"before ").size(), 7u);
  EXPECT_EQ(engine.systemAreaScans, 1);

  const std::vector<std::wstring> log = events.Log();
  const auto at = [&](const std::wstring& entry) { return std::find(log.begin(), log.end(), entry) - log.begin(); };
  EXPECT_LT(at(L"state 1>2"), at(L"reset 2"));
  EXPECT_LT(at(L"info 42"), at(L"state 1>2"));
  EXPECT_LT(at(L"reset 2"), at(L"state 2>4"));
  EXPECT_LT(at(L"object 3 engine <System>"), at(L"walk"));
  EXPECT_LT(at(L"walk"), at(L"object 0 3 " + tree + L"\\a.txt"));
  EXPECT_LT(at(L"object 0 3 " + tree + L"\\a.txt"), at(L"finished 2"));
  EXPECT_TRUE(events.WaitFor(L"state 4>3"));  // idle again after the task
  // Custom scans scan archives and list no extensions.
  const EngineOptions options = engine.LastOptions();
  EXPECT_EQ(options.words[0], 68u);
  EXPECT_EQ(options.words[4], 1u);
  EXPECT_EQ(options.words[11], 1u);
}

TEST_F(ScanTaskTest, QuickScanTakesOnlyTheFilesDirectlyInTheWindowsFolders) {
  system.windows = (tree + L"\\win").c_str();
  for (const wchar_t* name : {L"\\win\\a.exe", L"\\win\\system\\b.dll", L"\\win\\system32\\c.sys",
                              L"\\win\\system32\\deep\\d.exe", L"\\win\\other\\e.exe"})
    ASSERT_TRUE(zyntest::WriteBytes(tree + name, "data"));
  Start(1).QueueQuick();
  ASSERT_TRUE(events.WaitFinished(1));
  EXPECT_EQ(AsSet(engine.Scanned()), (std::set<std::wstring>{tree + L"\\win\\a.exe", tree + L"\\win\\system\\b.dll",
                                                             tree + L"\\win\\system32\\c.sys"}));
  EXPECT_EQ(engine.LastOptions().words[6], 1u);
  EXPECT_EQ(engine.LastOptions().words[7], 1u);
}

TEST_F(ScanTaskTest, FullScanWalksFixedAndRemovableDrivesAndSkipsAMissingProcessServer) {
  // C: (the real one) counts as optical here; Q: and R: are folders of the tree.
  ASSERT_TRUE(zyntest::WriteBytes(tree + L"\\q\\dir\\one.exe", "data"));
  ASSERT_TRUE(zyntest::WriteBytes(tree + L"\\r\\two.exe", "data"));
  const std::wstring q = tree + L"\\q\\", r = tree + L"\\r\\";
  system.roots = {{L'Q', q}, {L'R', r}};
  system.types = {{L"C:\\", DRIVE_CDROM}, {q, DRIVE_FIXED}, {r, DRIVE_REMOVABLE}};
  Setting(L"15", 1);  // drive-root step
  Setting(L"16", 1);  // process step: the server is not on this machine
  Start(2).QueueFull();
  ASSERT_TRUE(events.WaitFinished(1));
  EXPECT_EQ(AsSet(engine.Scanned()), (std::set<std::wstring>{q + L"dir\\one.exe", r + L"two.exe"}));
  EXPECT_EQ(engine.ScannedPaths(), std::vector<std::wstring>{q});
  const std::vector<std::wstring> log = events.Log();
  const auto at = [&](const std::wstring& entry) { return std::find(log.begin(), log.end(), entry) - log.begin(); };
  EXPECT_LT(at(L"object 6 0 "), at(L"object 1 0 "));
  EXPECT_LT(at(L"object 1 0 "), at(L"walk"));
  EXPECT_LT(at(L"walk"), static_cast<long>(log.size()));
}

TEST_F(ScanTaskTest, Nt6FolderRulesSkipAndImpersonateOnTheWindowsDrive) {
  for (const wchar_t* name : {L"\\q\\ProgramData\\p.exe", L"\\q\\Documents and Settings\\d.exe",
                              L"\\q\\Users\\u\\y.exe", L"\\q\\Other\\z.exe"})
    ASSERT_TRUE(zyntest::WriteBytes(tree + name, "data"));
  const std::wstring q = tree + L"\\q";
  struct Case {
    bool nt6;
    std::set<std::wstring> scanned;
    std::vector<std::wstring> impersonated;
  } cases[] = {
      {true, {q + L"\\Users\\u\\y.exe", q + L"\\Other\\z.exe"}, {q + L"\\Users\\u\\y.exe"}},
      {false,
       {q + L"\\ProgramData\\p.exe", q + L"\\Documents and Settings\\d.exe", q + L"\\Users\\u\\y.exe",
        q + L"\\Other\\z.exe"},
       {}},
  };
  for (const Case& c : cases) {
    FakeEngine caseEngine;
    RecordingEvents caseEvents;
    FakeSystem caseSystem(&caseEngine);
    caseSystem.windowsDrive = (q + L"\\").c_str();
    caseSystem.nt6 = c.nt6;
    CZynScanner tasks(&engineStart, caseSystem);
    tasks.SetEvents(&caseEvents, 3);
    tasks.SetClientPid(GetCurrentProcessId());
    tasks.AddPath((q + L"\\").c_str());
    tasks.QueueCustom();
    ASSERT_TRUE(caseEvents.WaitFinished(1));
    EXPECT_EQ(AsSet(caseEngine.Scanned()), c.scanned) << c.nt6;
    EXPECT_EQ(caseEvents.Impersonated(), c.impersonated) << c.nt6;
  }
}

TEST_F(ScanTaskTest, EngineThatCannotStartReportsItsErrorAndKeepsTheCommandsQueued) {
  const struct {
    LONG engineStart;
    int error;
  } cases[] = {{kEngineStartRetrying, 1}, {kEngineStartResetAtReboot, 7}, {kEngineStartContextsFailed, 8}};
  for (const auto& c : cases) {
    volatile LONG startState = c.engineStart;
    RecordingEvents caseEvents;
    FakeEngine caseEngine;
    FakeSystem caseSystem(&caseEngine);
    CZynScanner tasks(&startState, caseSystem);
    tasks.SetEvents(&caseEvents, 3);
    tasks.QueueCustom();
    ASSERT_TRUE(caseEvents.WaitFor(L"error " + std::to_wstring(c.error)));
    EXPECT_EQ(tasks.GetState(), kTaskEngineUnavailable);
    EXPECT_TRUE(caseEvents.Entries(L"reset ").empty());
    // Once the engine runs, the next command event runs both commands in order.
    InterlockedExchange(&startState, kEngineStartReady);
    tasks.QueueEvent(kTaskCloudCheck, 7);
    ASSERT_TRUE(caseEvents.WaitFinished(2));
    EXPECT_EQ(caseEvents.Entries(L"reset "), (std::vector<std::wstring>{L"2", L"1001"}));
    EXPECT_EQ(caseEvents.Entries(L"event "), std::vector<std::wstring>{L"1001 7"});
    EXPECT_EQ(caseEvents.Entries(L"finished "), (std::vector<std::wstring>{L"2", L"1001"}));
  }
}

TEST_F(ScanTaskTest, CommandWaitsForAStartingEngine) {
  engineStart = kEngineStartNotTried;
  ASSERT_TRUE(zyntest::WriteBytes(tree + L"\\a.exe", "data"));
  CZynScanner& tasks = Start(3);
  tasks.AddPath(tree.c_str());
  tasks.QueueCustom();
  EXPECT_TRUE(events.Entries(L"reset ").empty());
  InterlockedExchange(&engineStart, kEngineStartReady);
  ASSERT_TRUE(events.WaitFinished(1));
  EXPECT_EQ(engine.Scanned(), std::vector<std::wstring>{tree + L"\\a.exe"});
}

TEST_F(ScanTaskTest, StopWhileTheEngineStartsDropsTheQueuedCommands) {
  engineStart = kEngineStartNotTried;
  CZynScanner& tasks = Start(3);
  tasks.QueueCustom();
  tasks.Stop();
  for (int tries = 0; tries < 3000 && tasks.IsStopped(); ++tries) Sleep(10);  // the thread clears it
  InterlockedExchange(&engineStart, kEngineStartReady);
  tasks.QueueEvent(kTaskPendingDeletes, 0);
  ASSERT_TRUE(events.WaitFinished(1));
  EXPECT_EQ(events.Entries(L"reset "), std::vector<std::wstring>{L"1002"});
}

TEST_F(ScanTaskTest, EndingTheEngineDuringAPausedScanEndsItsThread) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(zyntest::WriteBytes(tree + L"\\f" + std::to_wstring(i) + L".exe", "data"));
  CZynScanner& tasks = Start(3);
  ZynKernelHandle paused(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  engine.onScanFile = [&](const std::wstring&) {
    tasks.Pause();
    SetEvent(paused.Get());
  };
  tasks.AddPath(tree.c_str());
  tasks.QueueCustom();
  ASSERT_EQ(WaitForSingleObject(paused.Get(), 30000), WAIT_OBJECT_0);
  scanner.reset();  // returns once the task thread has ended
  EXPECT_EQ(engine.Scanned().size(), 1u);
  EXPECT_TRUE(events.Entries(L"finished ").size() <= 1u);
}

// Without an engine instance a task never walks its files unscanned and finishes clean: it ends
// with the error and the engine-unavailable state, and the next task tries the instance again.
TEST_F(ScanTaskTest, AnEngineInstanceThatCannotBeCreatedFailsTheTaskAndIsTriedAgain) {
  engine.createResult = 2;
  ASSERT_TRUE(zyntest::WriteBytes(tree + L"\\a.exe", "data"));
  CZynScanner& tasks = Start(3);
  tasks.AddPath(tree.c_str());
  tasks.QueueCustom();
  ASSERT_TRUE(events.WaitFor(L"error 1"));
  EXPECT_EQ(tasks.GetState(), kTaskEngineUnavailable);
  EXPECT_EQ(events.Entries(L"state ").front(), L"1>5");
  EXPECT_TRUE(events.Entries(L"reset ").empty());
  EXPECT_TRUE(events.Entries(L"finished ").empty());
  EXPECT_TRUE(events.Entries(L"before ").empty());

  // The engine can make instances again: the next command event runs the waiting task.
  engine.createResult = 0;
  tasks.QueueEvent(kTaskCloudCheck, 0);
  ASSERT_TRUE(events.WaitFinished(2));
  EXPECT_EQ(events.Entries(L"reset "), (std::vector<std::wstring>{L"2", L"1001"}));
  EXPECT_EQ(engine.Scanned(), std::vector<std::wstring>{tree + L"\\a.exe"});
  EXPECT_EQ(events.Entries(L"state ")[1], L"5>2");
}

// An engine call that does not return keeps the task thread: Shutdown gives up after its bound
// and tells the owner so, instead of holding the service's exit for ever.
TEST_F(ScanTaskTest, ShutdownWaitsForAHungTaskOnlyUpToItsBound) {
  ASSERT_TRUE(zyntest::WriteBytes(tree + L"\\a.exe", "data"));
  CZynScanner& tasks = Start(3);
  ZynKernelHandle inside(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ZynKernelHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  engine.onScanFile = [&](const std::wstring&) {
    SetEvent(inside.Get());
    WaitForSingleObject(release.Get(), 60000);
  };
  tasks.AddPath(tree.c_str());
  tasks.QueueCustom();
  ASSERT_EQ(WaitForSingleObject(inside.Get(), 30000), WAIT_OBJECT_0);
  const DWORD start = GetTickCount();
  EXPECT_FALSE(tasks.Shutdown());
  const DWORD waited = GetTickCount() - start;
  EXPECT_GE(waited, CZynScanner::kShutdownWaitMs - 100);
  EXPECT_LT(waited, CZynScanner::kShutdownWaitMs + 3000);
  SetEvent(release.Get());  // the engine call returns: the thread ends, and so may the object
  EXPECT_TRUE(tasks.Shutdown());
}

TEST_F(ScanTaskTest, PauseHoldsTheWalkUntilResumeOrStop) {
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(zyntest::WriteBytes(tree + L"\\f" + std::to_wstring(i) + L".exe", "data"));
  for (const bool resume : {true, false}) {
    FakeEngine caseEngine;
    RecordingEvents caseEvents;
    FakeSystem caseSystem(&caseEngine);
    CZynScanner tasks(&engineStart, caseSystem);
    caseEvents.tasks = &tasks;
    tasks.SetEvents(&caseEvents, 3);
    ZynKernelHandle paused(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    caseEngine.onScanFile = [&](const std::wstring&) {
      if (caseEngine.Scanned().size() != 1) return;
      tasks.Pause();
      tasks.AbortCurrentObject();  // nothing to give up while paused
      SetEvent(paused.Get());
    };
    tasks.AddPath(tree.c_str());
    tasks.QueueCustom();
    tasks.QueueEvent(kTaskCloudCheck, 0);
    ASSERT_EQ(WaitForSingleObject(paused.Get(), 30000), WAIT_OBJECT_0);
    if (resume)
      tasks.Resume();
    else
      tasks.Stop();
    ASSERT_TRUE(caseEvents.WaitFinished(2));
    EXPECT_EQ(caseEngine.Scanned().size(), resume ? 5u : 1u) << resume;
    EXPECT_EQ(caseEngine.Aborts(), resume ? 0 : 1);  // a stop gives up the object the engine reads
    // The queue drains either way; a stop is cleared once it is empty (just after the last
    // command has reported its end).
    EXPECT_EQ(caseEvents.Entries(L"finished "), (std::vector<std::wstring>{L"2", L"1001"}));
    for (int tries = 0; tries < 3000 && tasks.IsStopped(); ++tries) Sleep(10);
    EXPECT_FALSE(tasks.IsStopped());
  }
}

TEST_F(ScanTaskTest, SkipGivesUpTheCurrentObjectOnlyWhileATaskRuns) {
  ASSERT_TRUE(zyntest::WriteBytes(tree + L"\\a.exe", "data"));
  CZynScanner& tasks = Start(3);
  engine.onScanFile = [&](const std::wstring&) { tasks.AbortCurrentObject(); };
  tasks.AddPath(tree.c_str());
  tasks.QueueCustom();
  ASSERT_TRUE(events.WaitFinished(1));
  EXPECT_EQ(engine.Aborts(), 1);
  ASSERT_TRUE(events.WaitFor(L"state 4>3"));  // reported just before it is stored
  for (int tries = 0; tries < 3000 && tasks.GetState() != kTaskIdle; ++tries) Sleep(10);
  tasks.AbortCurrentObject();
  EXPECT_EQ(engine.Aborts(), 1);
}

TEST_F(ScanTaskTest, OptionsFollowTheSettingsPerCommand) {
  const struct {
    std::vector<std::pair<const wchar_t*, int>> settings;
    DWORD command;
    DWORD words[14];
    bool listedExtensions;
  } cases[] = {
      {{{L"19", 1}, {L"17", 1}, {L"13", 1}, {L"15", 1}, {L"16", 1}},
       kTaskFull,
       {68, 1, 1, 0, 1, 1, 1, 0, 0, 1, 0, 1, 1, 1},
       false},
      {{{L"18", 1}, {L"19", 0}}, kTaskList, {68, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0}, true},
      {{{L"18", 0}, {L"19", 0}}, kTaskCustom, {68, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0}, false},
  };
  for (const auto& c : cases) {
    for (const auto& setting : c.settings) Setting(setting.first, setting.second);
    EngineOptions options;
    ASSERT_TRUE(CZynScanner::GetScanParameters(c.command, options));
    EXPECT_TRUE(std::equal(c.words, c.words + 14, options.words)) << c.command;
    const std::wstring extensions = options.texts[0].length() ? static_cast<const wchar_t*>(options.texts[0]) : L"";
    if (!c.listedExtensions) {
      EXPECT_TRUE(extensions.empty());
      continue;
    }
    EXPECT_EQ(std::count(extensions.begin(), extensions.end(), L';'), 53);  // 54 extensions
    EXPECT_EQ(extensions.substr(0, 8), L"exe;com;");
    EXPECT_EQ(extensions.substr(extensions.size() - 4), L";cpl");
  }

  EngineOptions untouched;
  EXPECT_FALSE(CZynScanner::GetScanParameters(kTaskCloudCheck, untouched));
}

TEST_F(ScanTaskTest, PrecountReportsAProvisionalThenTheCountedTotal) {
  Setting(L"18", 1);
  ASSERT_TRUE(zyntest::WriteBytes(tree + L"\\sub\\one.exe", "data"));
  ASSERT_TRUE(zyntest::WriteBytes(tree + L"\\sub\\two.exe", "data"));
  ASSERT_TRUE(zyntest::WriteBytes(tree + L"\\sub\\notes.txt", "data"));
  CZynScanner& tasks = Start(3);
  tasks.AddPath(tree.c_str());
  tasks.QueueCustom();
  ASSERT_TRUE(events.WaitFor(L"size 3 0 1"));
  EXPECT_EQ(events.Entries(L"size "), (std::vector<std::wstring>{L"10000 0 0", L"3 0 1"}));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // The engine's DLLs are linked in; -1 means this is the staged copy.
  const int staged = zyntest::RunInStagedFolder(argc, argv, {L"SCAN.DLL", L"Wrapper.dll"});
  if (staged != -1) return staged;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
