// The scan channel under attack, against the running service: a program staged outside the
// program folder (router_attacker.exe) registers the names of the service's host and of the main
// program's proxy, floods the router with connections, and creates the router's pipe before the
// service starts. The main program (a client staged as Zynvg.exe) is answered throughout, its
// scan finds its threat, the attacker gets nothing, and the service is alive at the end.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <string>
#include <vector>

#include "ControlRequests.h"
#include "EngineFixture.h"
#include "ServiceFolder.h"
#include "StagedFolder.h"
#include "TestFiles.h"
#include "ZynHandle.h"

namespace {

using zyne2e::Eventually;
using zyne2e::LinesOf;
using zyne2e::ServiceFolder;
using zyne2e::WorkFolder;

constexpr DWORD kClientMs = 240000;

std::wstring ScanPath(const WorkFolder& folder) { return folder.Path().substr(0, folder.Path().size() - 1); }

// The attacker, in a folder of its own outside the program folder.
class Attacker {
 public:
  Attacker() : m_folder({L"e2e_router_attacker.exe"}) {}
  ~Attacker() {
    if (m_process) {
      if (WaitForSingleObject(m_process.Get(), 60000) != WAIT_OBJECT_0) TerminateProcess(m_process.Get(), 1);
    }
  }
  void Start(const std::wstring& arguments) {
    m_process.Reset(m_folder.Start(L"e2e_router_attacker.exe", L"\"" + Output() + L"\" " + arguments));
    ASSERT_TRUE(m_process.IsValid());
  }
  bool WaitEnd(DWORD timeoutMs) const { return WaitForSingleObject(m_process.Get(), timeoutMs) == WAIT_OBJECT_0; }
  std::wstring Output() const { return m_folder / L"attacker.out"; }
  std::wstring Lines() const { return zyne2e::ReadUtf8File(Output()); }
  bool Said(const std::wstring& prefix) const { return !LinesOf(Lines(), prefix).empty(); }

 private:
  zyntest::StagedFolder m_folder;
  ZynKernelHandle m_process;
};

class RouterAttacks : public ::testing::Test {
 protected:
  RouterAttacks() { zyntest::WriteBytes(threats_ / L"eicar.com", enginetest::EicarBytes()); }

  // A custom scan by the main program; its output.
  std::wstring Scan(const WorkFolder& tree, const std::wstring& tag) {
    const std::wstring out = folder_ / (L"scan_client_" + tag + L".out");
    EXPECT_EQ(folder_.RunAs(L"e2e_scan_client.exe", L"Zynvg.exe", L"\"" + out + L"\" custom \"" + ScanPath(tree) + L"\"",
                            kClientMs),
              0u);
    return zyne2e::ReadUtf8File(out);
  }
  // The threat was reported and the scan ran to its end.
  void ExpectFound(const std::wstring& scan) {
    SCOPED_TRACE(std::string(scan.begin(), scan.end()));
    const std::vector<std::wstring> threats = LinesOf(scan, L"THREAT ");
    ASSERT_EQ(threats.size(), 1u);
    EXPECT_NE(threats[0].find(threats_ / L"eicar.com"), std::wstring::npos);
    EXPECT_EQ(LinesOf(scan, L"STATE ").back(), L"4 3");
  }

  ServiceFolder folder_;
  WorkFolder threats_{L"zyn_e2e_router_threats"};
};

// Neither name is given to the attacker (the answers name nothing), no request reaches it, the
// main program's scan reports its threat while the attacker tries and after it left.
TEST_F(RouterAttacks, TheSuitesNamesAreRefusedToAnotherProgram) {
  ASSERT_TRUE(folder_.StartService());
  Attacker attacker;
  attacker.Start(L"names 20");
  ASSERT_TRUE(Eventually([&] { return attacker.Said(L"PROXY "); }, 30000));
  ExpectFound(Scan(threats_, L"during"));
  ASSERT_TRUE(attacker.WaitEnd(60000));
  const std::wstring lines = attacker.Lines();
  SCOPED_TRACE(std::string(lines.begin(), lines.end()));
  EXPECT_EQ(LinesOf(lines, L"HOST "), std::vector<std::wstring>{L"-"});
  EXPECT_EQ(LinesOf(lines, L"PROXY "), std::vector<std::wstring>{L"-"});
  EXPECT_TRUE(LinesOf(lines, L"GOT ").empty());
  ExpectFound(Scan(threats_, L"after"));
  EXPECT_TRUE(folder_.StopService());
}

SIZE_T PrivateBytes(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof(counters);
  return GetProcessMemoryInfo(process, &counters, sizeof(counters)) ? counters.PagefileUsage : 0;
}

// 3,000 connections, and a new one for each the router drops, while the main program (connected
// before) scans: it is answered and its scan reports its threat, the router serves no more than
// its bound and drops those that never register, and the service's memory stays in bounds.
TEST_F(RouterAttacks, AFloodOfConnectionsLeavesTheServiceAliveAndAnswering) {
  ASSERT_TRUE(folder_.StartService());
  const ZynKernelHandle service(
      OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, folder_.ServicePid()));
  const SIZE_T before = PrivateBytes(service.Get());
  ASSERT_GT(before, 0u);
  const std::wstring out = folder_ / L"scan_client_gated.out";
  const ZynKernelHandle client(folder_.StartAs(L"e2e_scan_client.exe", L"Zynvg.exe",
                                               L"\"" + out + L"\" gated \"" + ScanPath(threats_) + L"\""));
  ASSERT_TRUE(Eventually([&] { return !LinesOf(zyne2e::ReadUtf8File(out), L"READY").empty(); }, 60000));
  Attacker attacker;
  attacker.Start(L"flood 3000 15");
  ASSERT_TRUE(Eventually([&] { return attacker.Said(L"OPENED "); }, 120000));
  const SIZE_T flooded = PrivateBytes(service.Get());
  ASSERT_TRUE(zyntest::WriteBytes(out + L".go", ""));
  ASSERT_EQ(WaitForSingleObject(client.Get(), kClientMs), static_cast<DWORD>(WAIT_OBJECT_0));
  ExpectFound(zyne2e::ReadUtf8File(out));
  EXPECT_FALSE(attacker.Said(L"ALIVE "));  // the scan ran while the flood went on
  ASSERT_TRUE(attacker.WaitEnd(60000));
  const std::wstring lines = attacker.Lines();
  SCOPED_TRACE(std::string(lines.begin(), lines.end()));
  const std::vector<std::wstring> alive = LinesOf(lines, L"ALIVE ");
  ASSERT_EQ(alive.size(), 1u);
  EXPECT_LE(std::stoi(alive[0]), 64);
  EXPECT_LT(flooded, before + (64u << 20));
  EXPECT_EQ(WaitForSingleObject(service.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(folder_.StopService());
}

// A program that created "\\.\pipe\RPScanner" before the service started gets nothing from the
// service's own client (it connects, sees an owner that is not the router's and sends nothing);
// once the program has gone, the service serves its pipe and the main program's scan works.
TEST_F(RouterAttacks, APipeCreatedBeforeTheServiceStartsReceivesNothing) {
  Attacker attacker;
  attacker.Start(L"squat 12");
  ASSERT_TRUE(Eventually([] { return WaitNamedPipeW(L"\\\\.\\pipe\\RPScanner", 0) || GetLastError() == ERROR_SEM_TIMEOUT; },
                         30000));
  ASSERT_TRUE(folder_.StartService());
  ASSERT_TRUE(attacker.WaitEnd(60000));
  const std::wstring lines = attacker.Lines();
  SCOPED_TRACE(std::string(lines.begin(), lines.end()));
  EXPECT_TRUE(LinesOf(lines, L"DATA ").empty());
  ExpectFound(Scan(threats_, L"squatted"));
  EXPECT_TRUE(folder_.StopService());
}

}  // namespace
