// The statistics pings against the loopback recorder of ping_recorder_test.py (its port in
// ZYN_HTTP_PORT), in a program folder of this test's own, whose suite.ini points the statistics
// host at the recorder: every page's URL byte for byte (a table, Chinese in the ANSI code page),
// three reports added within a second arriving in order about 5 s apart, a good crash report
// deleting app.run and a failed one keeping it, the stop while the tick thread waits in
// SendMessage, URL messages from other threads ignored, and the adapters' DNS servers.
#include <winsock2.h>

#include <afxwin.h>
#include <gtest/gtest.h>
#include <shlwapi.h>
#include <wininet.h>

#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CountTaskManager.h"
#include "ProtectSettings.h"
#include "StagedFolder.h"
#include "SystemFunctions.h"
#include "TestFiles.h"
#include "ZynHandle.h"

namespace {

// Much shorter than the 5000 ms default, so that a test with several reports ends within seconds.
const DWORD kFastTickMs = 200;

std::string Port() {
  char port[16] = {};
  // The buffer starts zeroed, so a variable that is not set gives an empty port.
  GetEnvironmentVariableA("ZYN_HTTP_PORT", port, sizeof port);
  return port;
}

std::string Narrow(const CString& text) {
  std::string narrow;
  // A character outside ASCII becomes one '?', so the length is kept but the text is not; it
  // serves for version numbers.
  for (int i = 0; i < text.GetLength(); ++i) narrow += static_cast<char>(text[i] < 0x80 ? text[i] : '?');
  return narrow;
}

// A page of the recorder, fetched directly.
std::string Fetch(const std::string& path) {
  const CString url(("http://127.0.0.1:" + Port() + path).c_str());
  HINTERNET internet = InternetOpenW(L"test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  // The reload flag goes past the WinINet cache, which could otherwise answer a repeated "/__log"
  // with an old copy. A failed request gives an empty body, just like an empty page.
  HINTERNET request = InternetOpenUrlW(internet, url, nullptr, 0, INTERNET_FLAG_RELOAD, 0);
  std::string body;
  char buffer[4096];
  DWORD read = 0;
  while (request && InternetReadFile(request, buffer, sizeof buffer, &read) && read > 0) body.append(buffer, read);
  if (request) InternetCloseHandle(request);
  InternetCloseHandle(internet);
  return body;
}

// One request as the recorder saw it: its time in milliseconds, and the path with the query.
struct Recorded {
  long ms;
  std::string target;
};

std::vector<Recorded> RecorderLog() {
  std::vector<Recorded> log;
  // The log is read as pairs divided by white space, which works because the targets are
  // percent-encoded and hold no blanks.
  std::istringstream lines(Fetch("/__log"));
  Recorded entry;
  while (lines >> entry.ms >> entry.target) log.push_back(entry);
  return log;
}

// Serves this thread's messages for about `ms`, and at least once even for 0. The manager's window
// lives on this thread, so its ticks are handled only while something like this runs.
void Pump(DWORD ms) {
  const DWORD until = GetTickCount() + ms;
  MSG msg;
  do {
    // Wakes after 10 ms at the latest, so the time is checked even when no message comes.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  } while (static_cast<LONG>(until - GetTickCount()) > 0);
}

// Pumps until the recorder holds `count` requests more than `before`, or the time is up.
std::vector<Recorded> WaitForRequests(size_t before, size_t count, DWORD timeoutMs) {
  std::vector<Recorded> log;
  // The unsigned difference stays right when the tick count wraps.
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs;) {
    Pump(100);
    log = RecorderLog();
    if (log.size() >= before + count) break;
  }
  // The minimum keeps the start inside the log when a failed fetch left it shorter than `before`.
  // The result can hold fewer or more than `count` entries, so callers check its size.
  return std::vector<Recorded>(log.begin() + std::min(before, log.size()), log.end());
}

void WaitUntilIdle(CCountTaskManager& manager) {
  // Gives up silently after 100 rounds of 50 ms, about 5 s. A request in the recorder's log may
  // still be unfinished in the manager, which is why tests wait here before they look at its
  // effects.
  for (int i = 0; i < 100 && !(manager.GetTaskList().empty() && manager.GetQueuedCount() == 0); ++i) Pump(50);
}

// The network values, fixed: the update host resolves (or not), and the adapters are given.
class FakeNetwork : public ICountTaskSystem {
 public:
  // The defaults describe a working network: the host resolves and an Ethernet adapter has an
  // address. A test changes just the value it is about.
  bool resolves = true;
  std::vector<const char*> dnsServers;
  UINT adapterType = 6;
  const char* adapterAddress = "10.0.0.5";
  // Records the name passed to the lookup, so that a test can compare it with the configured
  // update host.
  std::string askedHost;

  bool ResolveHost(const char* host, in_addr* address) override {
    askedHost = host;
    if (resolves) address->S_un.S_addr = inet_addr("127.0.0.9");
    return resolves;
  }
  ULONG GetAdaptersInfo(IP_ADAPTER_INFO* buffer, ULONG* size) override {
    // Answers as the system call does: without enough room it reports the size and
    // ERROR_BUFFER_OVERFLOW, so the caller's two-step query is tested as well.
    if (!buffer || *size < sizeof(IP_ADAPTER_INFO)) {
      *size = sizeof(IP_ADAPTER_INFO);
      return ERROR_BUFFER_OVERFLOW;
    }
    // Zeroing also sets Next to null, so the list ends after this adapter.
    memset(buffer, 0, sizeof *buffer);
    buffer->Type = adapterType;
    strcpy(buffer->IpAddressList.IpAddress.String, adapterAddress);
    return ERROR_SUCCESS;
  }
  ULONG GetAdaptersAddresses(ULONG, IP_ADAPTER_ADDRESSES* buffer, ULONG* size) override {
    // The adapter, then its DNS entries and their socket addresses, all in the caller's buffer.
    const ULONG need = static_cast<ULONG>(sizeof(IP_ADAPTER_ADDRESSES) +
                                          dnsServers.size() * (sizeof(IP_ADAPTER_DNS_SERVER_ADDRESS) + sizeof(sockaddr_in)));
    if (!buffer || *size < need) {
      *size = need;
      return ERROR_BUFFER_OVERFLOW;
    }
    memset(buffer, 0, need);
    // The entries begin right behind the adapter, and the socket addresses right behind the last
    // entry. With no servers both pointers mark the end of the buffer and nothing is written.
    auto* dns = reinterpret_cast<IP_ADAPTER_DNS_SERVER_ADDRESS*>(buffer + 1);
    auto* addresses = reinterpret_cast<sockaddr_in*>(dns + dnsServers.size());
    buffer->Length = sizeof *buffer;
    for (size_t i = 0; i < dnsServers.size(); ++i) {
      addresses[i].sin_family = AF_INET;
      addresses[i].sin_addr.S_un.S_addr = inet_addr(dnsServers[i]);
      dns[i].Length = sizeof dns[i];
      // Points into the caller's own buffer, so the entries stay valid exactly as long as that
      // buffer does.
      dns[i].Address.lpSockaddr = reinterpret_cast<SOCKADDR*>(&addresses[i]);
      dns[i].Address.iSockaddrLength = sizeof addresses[i];
      // The last entry gets null, which ends the caller's loop.
      dns[i].Next = i + 1 < dnsServers.size() ? &dns[i + 1] : nullptr;
    }
    buffer->FirstDnsServerAddress = dnsServers.empty() ? nullptr : dns;
    return ERROR_SUCCESS;
  }
};

std::string Mid() { return std::string(32, '0'); }  // no Zynverify.dll in the folder

// The expected value is worked out on the machine that runs the test, since it differs from one to
// another. Digits and dots pass through the encoding unchanged.
std::string Os() {
  OSVERSIONINFOEXW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info));
  char text[64];
  snprintf(text, sizeof text, "%lu.%lu.%lu.%u.%u", info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber,
           info.wServicePackMajor, info.wServicePackMinor);
  return text;
}

// The version of a system file as the pings report it (the file is the system's).
std::string SystemVersion(const wchar_t* relative) {
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  CString version;
  GetFileVersionString(CString(system) + relative, version);
  return Narrow(version);
}

TEST(PingTest, EveryPageArrivesByteForByte) {
  // The Chinese texts are expected as bytes of code page 936, for example %B2%A1%B6%BE for the
  // first two characters of the third threat name. Another ANSI code page would give other bytes.
  ASSERT_EQ(GetACP(), 936u);
  FakeNetwork network;
  // The first server begins with "192." and must be missing from the expected dns value.
  network.dnsServers = {"192.168.1.1", "8.8.8.8", "114.114.114.114"};
  FakeNetwork offline;
  offline.resolves = false;
  offline.adapterType = 24;  // a loopback adapter only

  CCountTask_VirusLibUpdate updated(network);
  updated.type = 1;
  updated.success = 1;
  updated.lib_v = L"2024.06.01";
  CCountTask_VirusLibUpdate failed(network);
  // Type 0 adds no type field. With type 1 above, sent as 2, and type 2 below, sent as 1, the
  // three cases of GetURL are covered.
  failed.type = 0;
  failed.code = -2000;
  failed.lib_v = L"1001";
  failed.file = L"vgup 2.cab";
  CCountTask_VirusLibUpdate failedOffline(offline);
  failedOffline.type = 2;
  failedOffline.code = -1004;
  failedOffline.lib_v = L"7.1";
  // The tasks from here on use the default system, as their pages ask nothing of it.
  CCountTask_Crash crash;
  CCountTask_MonitorFail monitor;
  CCountTask_Scan scan;
  scan.type = 1;
  scan.st = 2;
  // Seven names, of which the first five are sent. The "|" inside the fourth is encoded as %7C
  // like the separators.
  scan.names = {L"Trojan.A", L"Worm B", L"\x75C5\x6BD2.C", L"x|y", L"Adware-D", L"six", L"seven"};
  CCountTask_Scan clean;
  clean.type = 4;
  clean.st = 1;
  CCountTask_UninstallAV other;
  other.av = L"\x745E\x661F \x6740\x6BD2 2_3";
  other.act = L"4";

  const std::string common = "mid=" + Mid();
  const std::string app = "&app_v=3.2.1.0";
  // The value wmain stores in the registry, with each "-" encoded as %2D.
  const std::string pid = "&pid=ZYN%2DPID%2D7";
  // The rows refer to the tasks above without copying them, so the tasks must outlive the table.
  const struct {
    const CCountTask_Base& task;
    std::string target;
  } table[] = {
      {updated, "/libup.htm?" + common + "&type=2&lib_v=2024.06.01" + app + "&st=1" + pid},
      {failed, "/libup.htm?" + common + "&lib_v=1001" + app +
                   "&st=0&code=%2D2000&file=vgup%202.cab&sip=127.0.0.9&dns=8.8.8.8%3B114.114.114.114%3B" + pid},
      {failedOffline, "/libup.htm?" + common + "&type=1&lib_v=7.1" + app + "&st=0&code=%2D1004&file=&sip=0.0.0.0&dns=" + pid},
      {crash, "/crash.htm?" + common + "&os=" + Os() + app},
      {monitor, "/monitor.htm?" + common + "&os=" + Os() + app + "&sys_v=" + SystemVersion(L"\\fltlib.dll") +
                    "&dll_v=" + SystemVersion(L"\\drivers\\fltMgr.sys")},
      {scan, "/scan.htm?" + common + "&type=1&st=2&vname=Trojan.A%7CWorm%20B%7C%B2%A1%B6%BE.C%7Cx%7Cy%7CAdware%2DD"},
      {clean, "/scan.htm?" + common + "&type=4&st=1&vname="},
      {other, "/unav.htm?" + common + "&av=%C8%F0%D0%C7%20%C9%B1%B6%BE%202%5F3&act=4"},
  };
  CCountTaskManager manager(kFastTickMs);
  ASSERT_TRUE(manager.IsStarted());
  // The recorder's log also holds the requests of earlier tests, so only those after this count
  // are compared.
  const size_t before = RecorderLog().size();
  for (const auto& row : table) manager.AddTask(row.task);
  // Can be checked without pumping, because AddTask builds the URL before it returns. The name
  // comes from the failed update; the successful one makes no lookup.
  EXPECT_EQ(network.askedHost, "update.zyn.test");
  // Eight reports at one per 200 ms tick need about 1.6 s, far below the limit.
  const std::vector<Recorded> got = WaitForRequests(before, std::size(table), 20000);
  ASSERT_EQ(got.size(), std::size(table));
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].target, table[i].target) << "row " << i;
  // Destroying the manager abandons a running request, so the last one is allowed to end first.
  WaitUntilIdle(manager);
}

TEST(PingTest, ThreeReportsAddedWithinASecondArriveInOrderAboutFiveSecondsApart) {
  // The shared manager runs at the default 5000 ms, the pace this test measures.
  CCountTaskManager* manager = CCountTaskManager::GetInstance();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(manager->IsStarted());
  EXPECT_EQ(CCountTaskManager::GetInstance(), manager);
  const size_t before = RecorderLog().size();
  const DWORD start = GetTickCount();
  for (int i = 1; i <= 3; ++i) {
    // May go out of scope after each round, since the manager keeps the URL and not the task.
    CCountTask_Scan report;
    report.type = i;
    manager->AddTask(report);
    // Three rounds of 300 ms take about 900 ms, inside the second checked below.
    Pump(300);
  }
  EXPECT_LT(GetTickCount() - start, 1000u);
  const std::vector<Recorded> got = WaitForRequests(before, 3, 25000);
  ASSERT_EQ(got.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NE(got[i].target.find("&type=" + std::to_string(i + 1) + "&"), std::string::npos);
  for (int i = 1; i < 3; ++i) {
    const long gap = got[i].ms - got[i - 1].ms;
    // The limits lie around the 5000 ms tick: 4000 leaves room for jitter, and 7500 stays below
    // the 10000 ms gap of a report that missed one tick.
    EXPECT_GE(gap, 4000) << "between report " << i << " and " << i + 1;
    EXPECT_LE(gap, 7500) << "between report " << i << " and " << i + 1;
  }
  // Ends the shared manager, so its timer and window do not run on into the next test.
  CCountTaskManager::Release();
}

TEST(PingTest, AGoodCrashReportDeletesAppRunAndAFailedOneKeepsIt) {
  const std::wstring marker = std::wstring(GetModuleFolder()) + L"app.run";
  ASSERT_TRUE(zyntest::WriteBytes(marker, ""));
  // A read-only file cannot be deleted directly, so this also tests that the attributes are reset
  // first.
  SetFileAttributesW(marker.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  CCountTaskManager manager(kFastTickMs);
  CCountTask_Crash crash;

  // Tells the recorder to fail the crash page until "/__ok/crash" is fetched.
  ASSERT_EQ(Fetch("/__fail/crash"), "ok");
  size_t before = RecorderLog().size();
  manager.AddTask(crash);
  ASSERT_EQ(WaitForRequests(before, 1, 10000).size(), 1u);
  WaitUntilIdle(manager);
  // The request did reach the recorder, so its arrival alone must not delete the marker.
  EXPECT_TRUE(zyntest::Exists(marker));

  ASSERT_EQ(Fetch("/__ok/crash"), "ok");
  before = RecorderLog().size();
  manager.AddTask(crash);
  ASSERT_EQ(WaitForRequests(before, 1, 10000).size(), 1u);
  WaitUntilIdle(manager);
  EXPECT_FALSE(zyntest::Exists(marker));
}

TEST(PingManagerTest, StopsAtOnceWhileTheTickThreadWaitsInSendMessage) {
  auto* manager = new CCountTaskManager(kFastTickMs);
  ASSERT_TRUE(manager->IsStarted());
  Sleep(500);  // no message served: the first tick's SendMessage waits for this thread
  const DWORD start = GetTickCount();
  delete manager;
  // Stop waits up to 2000 ms for the thread, so a limit of 1000 fails if it sat out that wait
  // instead of serving the blocked message.
  EXPECT_LT(GetTickCount() - start, 1000u);
}

TEST(PingManagerTest, TakesUrlsOnlyFromItsOwnThreadAndDropsTasksWithoutOne) {
  // With a minute between ticks, none empties the queue while its length is being checked.
  CCountTaskManager manager(60000);
  // A pointer from nowhere, sent by another thread while this one serves the window.
  std::thread other([window = manager.m_hWnd] { SendMessageW(window, CCountTaskManager::WM_COUNT_ADD_URL, 0x1234, 0); });
  const ZynKernelHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // Joining `other` on this thread would block both, as its SendMessageW waits for this thread to
  // serve the window. A second thread therefore joins it and sets the event when it has ended.
  std::thread signal([&other, event = done.Get()] {
    other.join();
    SetEvent(event);
  });
  const HANDLE wait = done.Get();
  while (MsgWaitForMultipleObjects(1, &wait, FALSE, 10000, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
    MSG msg;
    // Delivers the waiting sent messages without taking a posted one from the queue.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  signal.join();
  // 0x1234 is no valid pointer, so WindowProc must turn the message away before reading through
  // it.
  EXPECT_EQ(manager.GetQueuedCount(), 0u);
  class NoUrl : public CCountTask_Base {
    CString GetURL() const override { return CString(); }
  } none;
  // An empty URL ends in AddTask, and no message is sent to the window.
  manager.AddTask(none);
  EXPECT_EQ(manager.GetQueuedCount(), 0u);
  CCountTask_Crash crash;
  manager.AddTask(crash);
  // The same call with a real URL does queue, which shows that the zeros above do not come from a
  // stopped manager.
  EXPECT_EQ(manager.GetQueuedCount(), 1u);
}

TEST(AdapterDnsServersTest, ListsTheFirstAdaptersServersWithout192) {
  FakeNetwork network;
  network.dnsServers = {"8.8.8.8", "192.168.0.1", "1.1.1.1", "10.192.0.1"};
  EXPECT_STREQ(GetAdapterDnsServers(network), L"8.8.8.8;1.1.1.1;10.192.0.1;");
  network.adapterType = 71;  // wireless
  EXPECT_STREQ(GetAdapterDnsServers(network), L"8.8.8.8;1.1.1.1;10.192.0.1;");
  network.adapterType = 23;  // no Ethernet or wireless adapter
  EXPECT_STREQ(GetAdapterDnsServers(network), L"");
  network.adapterType = 6;
  network.adapterAddress = "0.0.0.0";
  EXPECT_STREQ(GetAdapterDnsServers(network), L"");
  // The adapter is complete again, which leaves the missing servers as the only reason for an
  // empty result.
  network.adapterAddress = "10.0.0.5";
  network.dnsServers.clear();
  EXPECT_STREQ(GetAdapterDnsServers(network), L"");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int staged = zyntest::RunInStagedFolder(argc, argv, {});
  // Any result but -1 is the exit code, and the tests do not run in this process.
  if (staged != -1) return staged;
  // The suite's addresses point at the recorder; the product id is the prefix's.
  const std::string suite = "[Addresses]\r\nStatisticsHost=127.0.0.1:" + Port() + "\r\nUpdateHost=update.zyn.test\r\n";
  // Written before the tests run, because PageUrl gives no URL without a statistics host.
  if (!zyntest::WriteBytes(std::wstring(GetModuleFolder()) + L"suite.ini", suite)) return 2;
  const wchar_t product[] = L"ZYN-PID-7";
  // The size is in bytes and includes the terminator: (9 + 1) * 2 = 20.
  SHSetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ZynVG", L"pid", REG_SZ, product, sizeof product);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  // Runs whether the tests passed or failed, so the value does not stay in the registry.
  SHDeleteValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ZynVG", L"pid");
  return result;
}
