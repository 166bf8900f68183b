// The service check against a dummy service installed as "Zynrp" in Wine's service manager (and
// deleted again), the failure actions through a recording seam, and the program starts.
#include <gtest/gtest.h>

#include <string>

#include "MonitorCheck.h"
#include "InstalledService.h"
#include "StagedFolder.h"

namespace {

// Checks CMonitorCheck against the real service manager and against replaceable parts. The service
// tests install a dummy under the name the checker looks for, start it through the checker and
// poll for the state it reaches, while a named event decides when a pending start may finish.
// RecordingSystem stands in for the configuration call and keeps its arguments for inspection. The
// other tests use a mutex and a marker program copied to a staged folder. As the service name is
// shared by the whole machine, the fixture removes the service before and after each test.
DWORD ServiceState() { return zyntest::ZynrpStatus().dwCurrentState; }

// Looks 500 times, 20 ms apart, so for about 10 seconds. A state that passes between two looks is
// missed, so wait for one that lasts.
bool WaitForState(DWORD state) {
  for (int i = 0; i < 500; ++i) {
    if (ServiceState() == state)
      return true;
    Sleep(20);
  }
  return false;
}

class RecordingSystem : public CMonitorCheckSystem {
 public:
  // The action array is copied, so it can be read after the caller's structure is gone. The two
  // texts are kept as bare pointers, which is enough for comparing them with null.
  BOOL ChangeConfig2(SC_HANDLE, DWORD level, void* info) override {
    ++calls;
    m_level = level;
    const auto* failure = static_cast<const SERVICE_FAILURE_ACTIONSW*>(info);
    resetPeriod = failure->dwResetPeriod;
    rebootMessage = failure->lpRebootMsg;
    command = failure->lpCommand;
    actions.assign(failure->lpsaActions, failure->lpsaActions + failure->cActions);
    return answer;
  }
  BOOL answer = TRUE;
  int calls = 0;
  DWORD m_level = 0, resetPeriod = 0;
  // The non-null start value ensures that a null found later was really passed in the call.
  const wchar_t* rebootMessage = L"unset";
  const wchar_t* command = L"unset";
  std::vector<SC_ACTION> actions;
};

class ServiceCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This is a manual-reset event: once set it stays set, so the second SetEvent in TearDown
    // changes nothing for a test that has already released the start.
    release_ = CreateEventW(nullptr, TRUE, FALSE, L"ZynLinksTestServiceRelease");
    // A service left by an aborted run would make CreateServiceW fail on the existing name.
    zyntest::RemoveZynrp();
  }
  void TearDown() override {
    SetEvent(release_);  // a pending start completes, so that the service can be stopped
    zyntest::RemoveZynrp();
    CloseHandle(release_);
  }

  static void Install(const wchar_t* mode) {
    const ZynServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    // The quotes hold a program path with blanks together; the mode, "run" or "pending", follows
    // as its argument.
    const std::wstring path = L"\"" + zyntest::BinFolder() + L"links_dummy_service.exe\" " + mode;
    const ZynServiceHandle service(CreateServiceW(manager.Get(), L"Zynrp", L"Zynrp test double",
                                                  SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                                  SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, path.c_str(),
                                                  nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(service) << GetLastError();
  }

  HANDLE release_ = nullptr;
};

TEST_F(ServiceCheckTest, NoServiceIsNeitherRunningNorStartable) {
  RecordingSystem system;
  const CMonitorCheck check(system);
  EXPECT_FALSE(check.IsServiceRunning());
  EXPECT_FALSE(check.StartService());
  EXPECT_FALSE(check.SetFailureActions(true));
  // With no service to configure, SetFailureActions must fail before it reaches the configuration
  // call.
  EXPECT_EQ(system.calls, 0);
}

TEST_F(ServiceCheckTest, InstalledServiceStartsAndCountsAsRunningThenAndAfter) {
  Install(L"run");
  const CMonitorCheck check;
  EXPECT_FALSE(check.IsServiceRunning()) << "installed, not started";
  EXPECT_TRUE(check.StartService());
  // A successful StartService only means that the start was accepted, so the running state has to
  // be waited for.
  ASSERT_TRUE(WaitForState(SERVICE_RUNNING));
  EXPECT_TRUE(check.IsServiceRunning());
  EXPECT_TRUE(check.StartService()) << "already running counts as started";
  EXPECT_TRUE(check.StartServiceByName(L"Zynrp"));
  EXPECT_FALSE(check.StartServiceByName(L"ZynNoSuchService"));
}

TEST_F(ServiceCheckTest, PendingStartCountsAsRunning) {
  Install(L"pending");
  const CMonitorCheck check;
  ASSERT_TRUE(check.StartService());
  // The dummy remains in this state until release_ is set, which lets the next check observe it
  // without a race.
  ASSERT_TRUE(WaitForState(SERVICE_START_PENDING));
  EXPECT_TRUE(check.IsServiceRunning());
  SetEvent(release_);
  ASSERT_TRUE(WaitForState(SERVICE_RUNNING));
}

TEST_F(ServiceCheckTest, FailureActionsAreThreeRestartsOrThreeNothings) {
  Install(L"run");
  for (const bool restart : {true, false}) {
    // Each turn needs a fresh recorder, because the count must be exactly 1.
    RecordingSystem system;
    EXPECT_TRUE(CMonitorCheck(system).SetFailureActions(restart)) << restart;
    ASSERT_EQ(system.calls, 1);
    EXPECT_EQ(system.m_level, static_cast<DWORD>(SERVICE_CONFIG_FAILURE_ACTIONS));
    // The period is in seconds and the delays below are in milliseconds: one day and one minute.
    EXPECT_EQ(system.resetPeriod, 86400u);
    // For Windows a null text leaves the stored reboot message or command unchanged, whereas an
    // empty one would erase it.
    EXPECT_EQ(system.rebootMessage, nullptr);
    EXPECT_EQ(system.command, nullptr);
    ASSERT_EQ(system.actions.size(), 3u);
    for (const SC_ACTION& action : system.actions) {
      EXPECT_EQ(action.Type, restart ? SC_ACTION_RESTART : SC_ACTION_NONE);
      EXPECT_EQ(action.Delay, 60000u);
    }
  }
  // The service manager's answer is the result: a refusal is reported, never taken for success.
  RecordingSystem refusing;
  refusing.answer = FALSE;
  EXPECT_FALSE(CMonitorCheck(refusing).SetFailureActions(true));
  // The service manager itself takes them (Wine keeps none, but accepts the call).
  EXPECT_TRUE(CMonitorCheck().SetFailureActions(true));
}

TEST(SafeModeInstanceTest, FollowsTheBodysMutex) {
  const CMonitorCheck check;
  EXPECT_FALSE(check.IsSafeModeInstance());
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Global\\Zynrp_safemode");
  ASSERT_NE(mutex, nullptr);
  EXPECT_TRUE(check.IsSafeModeInstance());
  CloseHandle(mutex);
  // The same object has now seen the mutex appear and vanish, so the answer must be looked up at
  // each call and not kept.
  EXPECT_FALSE(check.IsSafeModeInstance());
}

TEST(ProgramStartTest, InstallRunsTheServiceProgramAndReportsItsOutcome) {
  const zyntest::StagedFolder folder;
  std::wstring path = folder.Path();
  path.pop_back();  // the folder is given without its backslash
  const CMonitorCheck check;
  EXPECT_FALSE(check.InstallService(path.c_str())) << "no Zynrp.exe there";
  ASSERT_TRUE(folder.CopyFromBin(L"links_marker.exe", L"Zynrp.exe"));
  EXPECT_TRUE(check.InstallService(path.c_str()));
  const std::string marker = folder.ReadFile(L"marker.txt");
  const std::string narrowPath(path.begin(), path.end());
  // The marker's first line is the quoted program path with its argument, the second the folder
  // without a backslash.
  EXPECT_EQ(marker, "\"" + narrowPath + "\\Zynrp.exe\" /install\r\n" + narrowPath + "\r\n");

  // An installation that fails, or one that does not end in time, is reported as failed.
  SetEnvironmentVariableW(L"ZYN_MARKER_EXIT", L"2");
  EXPECT_FALSE(check.InstallService(path.c_str()));
  SetEnvironmentVariableW(L"ZYN_MARKER_EXIT", nullptr);
  SetEnvironmentVariableW(L"ZYN_MARKER_MS", L"3000");
  // With the first run's marker gone, the loop at the end really waits for the slow program.
  DeleteFileW((folder / L"marker.txt").c_str());
  const DWORD start = GetTickCount();
  EXPECT_FALSE(check.InstallService(path.c_str(), 300));
  // The program takes 3000 ms and the allowed wait is 300 ms. Returning within 2500 ms shows that
  // the call gave up and did not wait for the end.
  EXPECT_LT(GetTickCount() - start, 2500u);
  SetEnvironmentVariableW(L"ZYN_MARKER_MS", nullptr);
  // The slow program is still running after the timeout; this gives it up to 10 seconds (200 * 50
  // ms) to finish its marker while the folder still exists.
  for (int waited = 0; waited < 200 && folder.ReadFile(L"marker.txt").empty(); ++waited) Sleep(50);
}

TEST(ProgramStartTest, RunElevatedWaitsUpToTheGivenTime) {
  const zyntest::StagedFolder folder;
  ASSERT_TRUE(folder.CopyFromBin(L"links_marker.exe", L"Zynrp.exe"));
  const std::wstring program = folder / L"Zynrp.exe";
  // The 30 seconds are an upper limit. On success the program has ended, so its marker can be read
  // without polling.
  EXPECT_TRUE(RunElevatedAndWait(nullptr, program.c_str(), L"/x", folder.Path().c_str(), 30000));
  EXPECT_NE(folder.ReadFile(L"marker.txt").find(" /x\r\n"), std::string::npos);
}

}  // namespace
