// Zynrp.exe under Wine: the "/safemode" body and its mutex, the service in Wine's service
// manager, and "SQ" stopping both; the coordinator's "SQ" handler through its seams. The test
// program runs in a staged program folder of its own (see main below); every real process gets
// a fresh folder inside it.
#include <MonitorCheck.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BDScannerRegistry.h"
#include "DriverFilterGlobal.h"
#include "ServiceHost.h"
#include "InstalledService.h"
#include "StagedFolder.h"
#include "ZynHandle.h"

namespace {

constexpr DWORD kWaitMs = 30000;

// A program folder with the service and a quit sender staged as the main program (the only
// kind of process the service takes "SQ" from).
class ServiceFolder : public zyntest::StagedFolder {
 public:
  ServiceFolder() {
    CopyProgramFolder();
    CopyFromBin(L"quit_sender.exe", L"Zynvg.exe");
  }
  // Sends "SQ" with `value` and waits for process `pid` to end; true when it did.
  bool SendQuit(int value, DWORD pid) const {
    return Run(L"Zynvg.exe", std::to_wstring(value) + L" " + std::to_wstring(pid), kWaitMs + 5000) == 0;
  }
};

bool SafeModeMutexExists() {
  return ZynKernelHandle(OpenMutexW(SYNCHRONIZE, FALSE, CMonitorCheck::kSafeModeMutex)).IsValid();
}

bool WaitFor(bool (*condition)(), DWORD timeoutMs) {
  for (DWORD waited = 0; waited < timeoutMs; waited += 100) {
    if (condition()) return true;
    Sleep(100);
  }
  return condition();
}

class SafeModeBody : public ::testing::TestWithParam<int> {};

TEST_P(SafeModeBody, RunsOnceGuardedByItsMutexAndStopsOnSQ) {
  ServiceFolder folder;
  HANDLE body = folder.Start(L"Zynrp.exe", L"/safemode");
  ASSERT_NE(body, nullptr);
  ASSERT_TRUE(WaitFor(SafeModeMutexExists, kWaitMs));

  EXPECT_EQ(folder.Run(L"Zynrp.exe", L"/safemode", kWaitMs), 0u);  // a second body leaves at once
  EXPECT_EQ(WaitForSingleObject(body, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  EXPECT_TRUE(folder.SendQuit(GetParam(), GetProcessId(body)));
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(body, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(body);
  EXPECT_FALSE(SafeModeMutexExists());
  // The exit went through the coordinator's OnExiting, which notified the crash reporter.
  EXPECT_NE(folder.ReadFile(L"crash\\CrashReport.log").find(" Zynrp.exe OnExiting"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(StopAndUninstall, SafeModeBody, ::testing::Values(0, 1));

struct ServiceConfig {
  DWORD type = 0;
  DWORD start = 0;
  std::wstring binary;
  std::wstring displayName;
};

ServiceConfig Config() {
  ServiceConfig config;
  alignas(QUERY_SERVICE_CONFIGW) BYTE buffer[8192] = {};
  auto* query = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer);
  DWORD needed = 0;
  if (const ZynServiceHandle service = zyntest::OpenZynrp(SERVICE_QUERY_CONFIG)) {
    if (QueryServiceConfigW(service.Get(), query, sizeof(buffer), &needed)) {
      config.type = query->dwServiceType;
      config.start = query->dwStartType;
      config.binary = query->lpBinaryPathName;
      config.displayName = query->lpDisplayName;
    }
  }
  return config;
}

class InstalledService : public ::testing::Test {
 protected:
  void SetUp() override { zyntest::RemoveZynrp(); }
  void TearDown() override { zyntest::RemoveZynrp(); }
  ServiceFolder folder_;
};

TEST_F(InstalledService, InstallStartsItAndSQStopsIt) {
  EXPECT_EQ(folder_.Run(L"Zynrp.exe", L"/install", kWaitMs), 0u);
  const ServiceConfig config = Config();
  EXPECT_EQ(config.type, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS));
  EXPECT_EQ(config.start, static_cast<DWORD>(SERVICE_AUTO_START));
  EXPECT_EQ(config.binary, L"\"" + (folder_ / L"Zynrp.exe") + L"\"");
  EXPECT_EQ(config.displayName, L"Zyn 杀毒实时防护服务");
  ASSERT_TRUE(WaitFor(zyntest::ZynrpRuns, kWaitMs));
  const DWORD pid = zyntest::ZynrpStatus().dwProcessId;
  ASSERT_NE(pid, 0u);

  // The service accepts no stop request: it goes on running.
  {
    const ZynServiceHandle service = zyntest::OpenZynrp(SERVICE_STOP);
    SERVICE_STATUS status = {};
    EXPECT_FALSE(ControlService(service.Get(), SERVICE_CONTROL_STOP, &status));
    Sleep(1000);
    EXPECT_EQ(zyntest::ZynrpStatus().dwProcessId, pid);
    EXPECT_TRUE(zyntest::ZynrpRuns());
  }

  // A changed configuration is rewritten by the next "/install".
  {
    const ZynServiceHandle service = zyntest::OpenZynrp(SERVICE_CHANGE_CONFIG);
    ASSERT_TRUE(ChangeServiceConfigW(service.Get(), SERVICE_NO_CHANGE, SERVICE_DEMAND_START,
                                     SERVICE_NO_CHANGE, L"C:\\elsewhere.exe", nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr));
  }
  EXPECT_EQ(folder_.Run(L"Zynrp.exe", L"/install", kWaitMs), 0u);
  EXPECT_EQ(Config().start, static_cast<DWORD>(SERVICE_AUTO_START));
  EXPECT_EQ(Config().binary, L"\"" + (folder_ / L"Zynrp.exe") + L"\"");
  EXPECT_EQ(zyntest::ZynrpStatus().dwProcessId, pid);  // still the same service process

  // The service process ends itself without reporting SERVICE_STOPPED (Wine's service manager
  // then goes on showing it running).
  EXPECT_TRUE(folder_.SendQuit(0, pid));
}

TEST_F(InstalledService, WithoutASwitchOutsideTheServiceManagerItInstallsAndStartsTheService) {
  EXPECT_EQ(folder_.Run(L"Zynrp.exe", L"", kWaitMs), 0u);
  ASSERT_TRUE(WaitFor(zyntest::ZynrpRuns, kWaitMs));
  EXPECT_EQ(Config().binary, L"\"" + (folder_ / L"Zynrp.exe") + L"\"");
  EXPECT_TRUE(folder_.SendQuit(0, zyntest::ZynrpStatus().dwProcessId));
}

// "/install" waits for the service to run, but not for ever: a start that stays pending is
// reported when the bound has passed.
TEST_F(InstalledService, TheWaitForARunningServiceIsBounded) {
  const ZynKernelHandle release(CreateEventW(nullptr, TRUE, FALSE, L"ZynLinksTestServiceRelease"));
  const ZynServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  const std::wstring binary = L"\"" + zyntest::BuildBinFolder() + L"links_dummy_service.exe\" pending";
  const ZynServiceHandle service(CreateServiceW(manager.Get(), CMonitorCheck::kServiceName, L"Zynrp test double",
                                                SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                                SERVICE_ERROR_NORMAL, binary.c_str(), nullptr, nullptr, nullptr,
                                                nullptr, nullptr));
  ASSERT_TRUE(service);
  ASSERT_TRUE(StartServiceW(service.Get(), 0, nullptr));
  const DWORD start = GetTickCount();
  EXPECT_FALSE(WaitUntilServiceRuns(1500));
  EXPECT_GE(GetTickCount() - start, 1400u);
  EXPECT_LT(GetTickCount() - start, 6000u);
  SetEvent(release.Get());
  EXPECT_TRUE(WaitUntilServiceRuns(kWaitMs));
}

TEST_F(InstalledService, InstallWinsOverSafeMode) {
  EXPECT_EQ(folder_.Run(L"Zynrp.exe", L"/safemode /install", kWaitMs), 0u);
  EXPECT_FALSE(SafeModeMutexExists());
  ASSERT_TRUE(WaitFor(zyntest::ZynrpRuns, kWaitMs));
  EXPECT_TRUE(folder_.SendQuit(0, zyntest::ZynrpStatus().dwProcessId));
}

// Records the failure actions the coordinator sets.
class RecordingServiceControl : public CMonitorCheckSystem {
 public:
  BOOL ChangeConfig2(SC_HANDLE, DWORD level, void* info) override {
    if (level == SERVICE_CONFIG_FAILURE_ACTIONS) {
      const auto* failure = static_cast<SERVICE_FAILURE_ACTIONSW*>(info);
      resetPeriod = failure->dwResetPeriod;
      actions.assign(failure->lpsaActions, failure->lpsaActions + failure->cActions);
      ++calls;
    }
    return TRUE;
  }
  int calls = 0;
  DWORD resetPeriod = 0;
  std::vector<SC_ACTION> actions;
};

class RecordingWmi : public ISecurityCenterWmi {
 public:
  WmiWriteResult WriteProduct(SecurityCenterNamespace, const std::wstring&,
                              const std::vector<WmiProperty>&) override {
    ++writes;
    return WmiWriteResult::kStored;
  }
  WmiWriteResult DeleteProduct(SecurityCenterNamespace, const std::wstring&) override {
    ++deletes;
    return WmiWriteResult::kStored;
  }
  int writes = 0;
  int deletes = 0;
};

TEST_F(InstalledService, SQOneSwitchesTheFailureActionsOffAndRemovesTheSecurityCenterEntry) {
  // The service must exist for its failure actions to be set; it need not run.
  EXPECT_EQ(folder_.Run(L"Zynrp.exe", L"/install", kWaitMs), 0u);
  ASSERT_TRUE(WaitFor(zyntest::ZynrpRuns, kWaitMs));
  EXPECT_TRUE(folder_.SendQuit(0, zyntest::ZynrpStatus().dwProcessId));

  for (int value : {0, 1}) {
    RecordingServiceControl control;
    RecordingWmi wmi;
    CDriverFilter_Global coordinator(CoordinatorSystem{control, wmi, SecurityCenterSystem{false, true}});
    EXPECT_EQ(wmi.writes, 2);  // registered in both namespaces when built
    EXPECT_EQ(WaitForSingleObject(coordinator.GetStopEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    coordinator.OnSQ(value);
    EXPECT_EQ(WaitForSingleObject(coordinator.GetStopEvent(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(static_cast<LONG>(g_bProtectionOff), 1);
    if (value == 0) {
      EXPECT_EQ(control.calls, 0);
      EXPECT_EQ(wmi.deletes, 0);
      continue;
    }
    EXPECT_EQ(control.calls, 1);
    EXPECT_EQ(control.resetPeriod, 86400u);
    ASSERT_EQ(control.actions.size(), 3u);
    for (const SC_ACTION& action : control.actions) {
      EXPECT_EQ(action.Type, SC_ACTION_NONE);
      EXPECT_EQ(action.Delay, 60000u);
    }
    EXPECT_EQ(wmi.deletes, 2);
  }
}

// The coordinator's exit writes the white cache's queued changes, whichever way it was stopped.
TEST(Coordinator, ExitWritesTheQueuedWhiteCacheChanges) {
  RecordingServiceControl control;
  RecordingWmi wmi;
  const CString file = CString(zyntest::BinFolder().c_str()) + L"Zynrp.ini";
  {
    CDriverFilter_Global coordinator(CoordinatorSystem{control, wmi, SecurityCenterSystem{false, true}});
    ASSERT_TRUE(coordinator.CreateRPObjects());
    EXPECT_FALSE(coordinator.CreateRPObjects());  // the outputs exist already
    coordinator.GetRPOut()->AddToWhiteCache(file, nullptr);
    coordinator.OnSQ(0);
    coordinator.OnExiting();
    EXPECT_EQ(coordinator.GetRPOut(), nullptr);
    coordinator.OnExiting();  // nothing left to do
  }
  CRPOutImpl out;
  out.Init();
  EXPECT_TRUE(out.IsInWhiteCache(file, nullptr));
}

// Without a desktop the worker starts its passes after its wait (1 s here, 90 s in the service);
// its first pass gives every scan context its engine instance once the engine is up.
TEST(Coordinator, TheWorkerGivesTheScanContextsTheirEnginesAfterTheDesktopWait) {
  const CString folder = GetModuleFolder();
  CreateDirectoryW(folder + L"Plugins", nullptr);
  {
    std::ofstream(static_cast<LPCWSTR>(folder + L"Plugins\\test.ndb")) << "Zyn.Test:0:*:5a796e2d746573742d7061747465726e\n";
  }
  CBDScannerRegistry::Instance().Register(L"BD", L"", folder);
  RecordingServiceControl control;
  RecordingWmi wmi;
  CoordinatorSystem system{control, wmi, SecurityCenterSystem{false, true}};
  system.desktopWaitSeconds = 1;
  system.desktopRunning = [] { return false; };
  CDriverFilter_Global coordinator(system);
  ASSERT_TRUE(coordinator.CreateRPObjects());  // the engine's initialisation starts here
  coordinator.StartThreads();
  bool ready = false;
  for (int waited = 0; waited < 300 && !ready; ++waited) {
    ready = coordinator.Protection().Check().IsScannerReady();
    if (!ready) Sleep(100);
  }
  EXPECT_TRUE(ready);
  EXPECT_EQ(static_cast<LONG>(g_nScannerState), 0);
  coordinator.OnExiting();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int staged = zyntest::RunInStagedFolder(argc, argv, {L"quit_sender.exe"}, true);
  if (staged >= 0) return staged;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
