// EnsureMonitorService against Wine's service manager with the real service program, in a staged
// program folder (the test program runs in it, so the program folder is the staged one): an
// administrator installs and starts the service, a second call finds it running, the
// "/safemode" body counts as running but not as the service, and a standard user (through the
// rights seam) starts Zynrp.exe elevated without arguments.
#include <gtest/gtest.h>

#include <string>

#include "InstalledService.h"
#include "MonitorService.h"
#include "ProtectSettings.h"
#include "StagedFolder.h"
#include "ZynHandle.h"

namespace {

const DWORD kWaitMs = 30000;

struct Outcome {
  BOOL alreadyRunning = -1, started = -1, ok = -1;
  bool operator==(const Outcome& other) const {
    return alreadyRunning == other.alreadyRunning && started == other.started && ok == other.ok;
  }
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "(" << o.alreadyRunning << ", " << o.started << ", " << o.ok << ")";
}

Outcome Ensure(const CMonitorCheck& check = CMonitorCheck()) {
  Outcome o;
  EnsureMonitorService(&o.alreadyRunning, &o.started, &o.ok, check);
  return o;
}

bool SafeModeRuns() {
  return ZynKernelHandle(OpenMutexW(SYNCHRONIZE, FALSE, CMonitorCheck::kSafeModeMutex)).IsValid();
}

template <typename Condition>
bool WaitFor(Condition condition) {
  for (DWORD waited = 0; waited < kWaitMs; waited += 100) {
    if (condition()) return true;
    Sleep(100);
  }
  return condition();
}

// A standard user: no write access to the Session Manager key; elevated starts are recorded.
class StandardUser : public CMonitorCheckSystem {
 public:
  LONG OpenRegistryKey(HKEY root, LPCWSTR path, REGSAM access, HKEY* key) override {
    if (access & (KEY_SET_VALUE | KEY_WRITE)) return ERROR_ACCESS_DENIED;
    return CMonitorCheckSystem::OpenRegistryKey(root, path, access, key);
  }
  BOOL Execute(SHELLEXECUTEINFOW* info) override {
    file = info->lpFile;
    parameters = info->lpParameters ? info->lpParameters : L"";
    verb = info->lpVerb ? info->lpVerb : L"";
    ++calls;
    return answer;
  }
  BOOL answer = TRUE;
  int calls = 0;
  std::wstring file, parameters, verb;
};

class EnsureMonitorServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { zyntest::RemoveZynrp(); }
  void TearDown() override { zyntest::RemoveZynrp(); }
};

TEST_F(EnsureMonitorServiceTest, AnAdministratorInstallsAndStartsTheService) {
  ASSERT_FALSE(zyntest::ZynrpRuns());
  EXPECT_EQ(Ensure(), (Outcome{FALSE, TRUE, TRUE}));
  EXPECT_TRUE(WaitFor(zyntest::ZynrpRuns));
  EXPECT_EQ(Ensure(), (Outcome{TRUE, FALSE, TRUE}));
  const std::wstring binary = L"\"" + std::wstring(GetModuleFolder()) + L"Zynrp.exe\"";
  alignas(QUERY_SERVICE_CONFIGW) BYTE buffer[8192] = {};
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer);
  DWORD needed = 0;
  const ZynServiceHandle service = zyntest::OpenZynrp(SERVICE_QUERY_CONFIG);
  ASSERT_TRUE(QueryServiceConfigW(service.Get(), config, sizeof buffer, &needed));
  EXPECT_EQ(std::wstring(config->lpBinaryPathName), binary);
}

TEST_F(EnsureMonitorServiceTest, TheSafeModeBodyCountsAsRunningButNotAsTheService) {
  PROCESS_INFORMATION info = {};
  STARTUPINFOW startup = {sizeof startup};
  std::wstring command = L"\"" + std::wstring(GetModuleFolder()) + L"Zynrp.exe\" /safemode";
  ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, GetModuleFolder(),
                             &startup, &info));
  CloseHandle(info.hThread);
  const ZynKernelHandle process(info.hProcess);
  ASSERT_TRUE(WaitFor(SafeModeRuns));
  EXPECT_EQ(Ensure(), (Outcome{TRUE, FALSE, FALSE}));
  EXPECT_FALSE(zyntest::ZynrpRuns());
  TerminateProcess(process.Get(), 0);
  WaitForSingleObject(process.Get(), kWaitMs);
}

TEST_F(EnsureMonitorServiceTest, AStandardUserStartsTheServiceProgramElevated) {
  StandardUser user;
  const CMonitorCheck check(user);
  EXPECT_EQ(Ensure(check), (Outcome{FALSE, TRUE, TRUE}));
  EXPECT_EQ(user.calls, 1);
  EXPECT_EQ(user.file, std::wstring(GetModuleFolder()) + L"Zynrp.exe");
  EXPECT_EQ(user.parameters, L"");
  EXPECT_EQ(user.verb, L"runas");
  user.answer = FALSE;
  EXPECT_EQ(Ensure(check), (Outcome{FALSE, FALSE, FALSE}));
  EXPECT_FALSE(zyntest::ZynrpRuns());
  // Null outputs are allowed.
  EnsureMonitorService(nullptr, nullptr, nullptr, check);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int staged = zyntest::RunInStagedFolder(argc, argv, {}, true);
  if (staged != -1) return staged;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
