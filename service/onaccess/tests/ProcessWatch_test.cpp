// The process watch and the messenger watcher over real processes: copies of a waiting program
// staged as the main program, the quarantine viewer, the removal tool and the messengers.
#include "ProcessWatch.h"

#include "MessengerWatch.h"
#include "OnAccessTestKit.h"

using namespace onaccesstest;

namespace {

// A waiting program running under a name of a staged folder of its own.
class StagedProcess {
 public:
  // The copy must exist before Start can launch it; the full path is kept for tests that compare
  // paths.
  StagedProcess(const zyntest::StagedFolder& folder, const std::wstring& name) : m_path(folder / name) {
    folder.CopyFromBin(L"onaccess_sleeper.exe", name);
    m_process = folder.Start(name, L"");
  }
  ~StagedProcess() { End(); }
  // Nulling the handle makes a second call do nothing, so a test may end the process early and
  // leave the rest to the destructor. The wait is needed because TerminateProcess can return
  // before the process is gone.
  void End() {
    if (m_process == nullptr) return;
    TerminateProcess(m_process, 0);
    WaitForSingleObject(m_process, 10000);
    CloseHandle(m_process);
    m_process = nullptr;
  }
  // After End() this answers 0, so a test that checks an ended process must save the id
  // beforehand.
  DWORD Id() const { return m_process ? GetProcessId(m_process) : 0; }
  const std::wstring& Path() const { return m_path; }

 private:
  std::wstring m_path;
  HANDLE m_process = nullptr;
};

// Polls for up to 200 sleeps of 50 ms, about 10 seconds. The condition is asked once more after
// the loop, so a change during the last sleep still counts.
template <typename Condition>
bool WaitFor(Condition condition) {
  for (int i = 0; i < 200 && !condition(); ++i) Sleep(50);
  return condition();
}

bool Contains(const std::vector<DWORD>& ids, DWORD id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

class ProcessWatchTest : public OnAccessFixture {
 protected:
  // The paths are set before the base SetUp runs, so they already name the staged programs when it
  // does its work.
  void SetUp() override {
    mainExe = (folder / L"Zynvg.exe").c_str();
    viewerExe = (folder / L"ZynRidad.exe").c_str();
    OnAccessFixture::SetUp();
  }
  CProcessWatch& Watch() { return protection->Processes(); }
  zyntest::StagedFolder folder;
  zyntest::StagedFolder elsewhere;
};

}  // namespace

// Both processes share a file name and differ only in folder, so a match by name alone would fail
// here.
TEST_F(ProcessWatchTest, TheMainProgramIsTrustedByItsExactPathUntilItEnds) {
  StagedProcess main(folder, L"Zynvg.exe");
  StagedProcess copy(elsewhere, L"Zynvg.exe");
  Watch().MonitorProcesses(false);  // protection not started: nothing
  EXPECT_FALSE(Watch().IsTrustedPid(main.Id()));
  Watch().MonitorProcesses(true);
  EXPECT_TRUE(Watch().IsTrustedPid(main.Id()));
  EXPECT_FALSE(Watch().IsTrustedPid(copy.Id()));
  EXPECT_TRUE(Contains(driver.registered, main.Id()));
  EXPECT_FALSE(Contains(driver.registered, copy.Id()));
  const std::wstring file = WriteTestFile(L"p1.exe", "THREAT:Trojan.P");
  // The file and the access are the same in both requests; the process id alone turns the answer
  // from 1 into 2.
  EXPECT_EQ(1, Request(file, 0x4000, main.Id()));
  EXPECT_EQ(2, Request(file, 0x4000, copy.Id()));

  const DWORD id = main.Id();
  main.End();
  // The second pass is what notices that the process has ended and withdraws its id.
  Watch().MonitorProcesses(true);
  EXPECT_FALSE(Watch().IsTrustedPid(id));
  EXPECT_TRUE(Contains(driver.withdrawn, id));
}

// The first request gets 13 until WorkerPass has scanned the file, then 1. The viewer's request
// sets the cached state back to kFileUnknown, so the same file gets 13 again and a second pass
// brings the scan count to 2.
TEST_F(ProcessWatchTest, TheViewersAccessesAreNotDecidedAndItsFilesLookedAtAgain) {
  StagedProcess viewer(folder, L"ZynRidad.exe");
  Watch().MonitorProcesses(true);
  EXPECT_EQ(viewer.Id(), Watch().ViewerPid());
  EXPECT_FALSE(Watch().IsTrustedPid(viewer.Id()));
  protection->Options().level = 0;
  const std::wstring file = WriteTestFile(L"v1.exe", "clean");
  EXPECT_EQ(13, Request(file, 0));
  WorkerPass();
  EXPECT_EQ(1, Request(file, 0));
  EXPECT_EQ(13, Request(file, 0, viewer.Id()));
  EXPECT_EQ(kFileUnknown, protection->Check().Cache().Lookup(file.c_str())->state);
  EXPECT_EQ(13, Request(file, 0));  // scanned again
  WorkerPass();
  EXPECT_EQ(2, scripted.Scans());
}

TEST_F(ProcessWatchTest, TheRemovalToolIsTrustedOnlyWithTheMakersSignature) {
  StagedProcess tool(folder, L"Rootsweep.exe");
  Watch().MonitorProcesses(true);  // the real signature test: an unsigned copy
  EXPECT_FALSE(Watch().IsTrustedPid(tool.Id()));

  // The replacement accepts just the staged tool's path. Build must follow it so that the
  // protection is set up with this test.
  signatureTest = [&](const wchar_t* path) { return _wcsicmp(path, tool.Path().c_str()) == 0; };
  Build(out.get());
  Watch().MonitorProcesses(true);
  EXPECT_TRUE(Watch().IsTrustedPid(tool.Id()));
}

// MyQQ.exe ends in QQ.exe and so exposes a match by suffix, while qQ.EXE exposes a comparison that
// minds letter case.
TEST_F(ProcessWatchTest, MessengersAreKnownByTheirExactFileName) {
  StagedProcess qq(folder, L"qQ.EXE");
  StagedProcess tm(folder, L"TM.exe");
  StagedProcess longer(folder, L"MyQQ.exe");
  Watch().MonitorProcesses(true);
  EXPECT_EQ(kPidKindMessenger, Watch().PidKinds().Get(qq.Id()));
  EXPECT_EQ(kPidKindMessenger, Watch().PidKinds().Get(tm.Id()));
  EXPECT_EQ(0, Watch().PidKinds().Get(longer.Id()));
}

TEST_F(ProcessWatchTest, AMessengersTmpFileStartsAWatcherThatReportsTheReceivedFile) {
  StagedProcess qq(folder, L"QQ.exe");
  Watch().MonitorProcesses(true);
  CreateDirectoryW((zyntest::BinFolder() + L"files").c_str(), nullptr);
  const std::wstring received = zyntest::BinFolder() + L"files\\recv";
  CreateDirectoryW(received.c_str(), nullptr);
  const std::wstring tmp = WriteTestFile(received + L"\\part.TMP", "x");

  EXPECT_EQ(1, Request(tmp, 0x4200, qq.Id()));  // no 0x8000: no watcher, the rules go on
  EXPECT_EQ(0u, protection->Messenger().RunningWatchers());
  EXPECT_EQ(13, Request(tmp, 0x8200, qq.Id()));
  EXPECT_EQ(1u, protection->Messenger().RunningWatchers());
  protection->Options().messengerFiles = 0;
  // These flags do contain 0x8000, so the answer 1 comes from the switched-off option and not from
  // the access.
  EXPECT_EQ(1, Request(tmp, 0x4200 | 0x8000, qq.Id()));
  protection->Options().messengerFiles = 1;

  const std::wstring photo = WriteTestFile(received + L"\\photo.jpg", "image");
  // This is an assertion that ends the test on failure, because the next line reads element 0. The
  // watcher must then finish without the stop event being set.
  ASSERT_TRUE(WaitFor([&] { return !sender.ReceivedFiles().empty(); }));
  EXPECT_EQ(photo, sender.ReceivedFiles()[0]);
  EXPECT_TRUE(WaitFor([&] { return protection->Messenger().RunningWatchers() == 0; }));
}

// No further file is written, so the stop event is what ends this watcher, and nothing may be
// reported.
TEST_F(ProcessWatchTest, AWatcherEndsOnTheStopEvent) {
  StagedProcess qq(folder, L"QQ.exe");
  Watch().MonitorProcesses(true);
  const std::wstring tmp = WriteTestFile(L"quiet.tmp", "x");
  EXPECT_EQ(13, Request(tmp, 0x8200, qq.Id()));
  EXPECT_EQ(1u, protection->Messenger().RunningWatchers());
  SetEvent(stopEvent);
  EXPECT_TRUE(WaitFor([&] { return protection->Messenger().RunningWatchers() == 0; }));
  EXPECT_TRUE(sender.ReceivedFiles().empty());
}

int wmain(int argc, wchar_t** argv) { return RunStagedTests(argc, argv); }
