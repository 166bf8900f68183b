// The one-second loop over a scripted host and tick source, and the debug log's lines.
#include "ServiceLoop.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "ServiceDebugLog.h"
#include "StagedFolder.h"

namespace {

// Each WaitForStop is one tick of `step` milliseconds; scans run on the ticks listed.
class ScriptedHost : public IServiceLoopHost {
 public:
  ScriptedHost(DWORD step, std::vector<bool> scanning = {}) : m_step(step), m_scanning(std::move(scanning)) {}
  bool WaitForStop(DWORD timeoutMs) override {
    EXPECT_EQ(timeoutMs, CServiceLoop::kTickMs);
    m_now += m_step;
    // `ticks` counts finished ticks, so `ticks + 1` is the one about to run: with `stopAtTick` 3
    // the third wait reports the stop after two ticks. Zero means no stop.
    return stopAtTick != 0 && ticks + 1 >= stopAtTick;
  }
  void OnTick() override { ++ticks; }
  // The loop asks after OnTick, so `ticks` is at least 1 and the index cannot underflow; ticks
  // beyond the list are idle.
  bool IsScanning() override { return ticks <= m_scanning.size() && m_scanning[ticks - 1]; }
  void TrimWorkingSet() override { trims.push_back(ticks); }
  DWORD TickCount() override { return m_now; }

  size_t ticks = 0;
  size_t stopAtTick = 0;
  std::vector<size_t> trims;
  // 65,536 ms below the wrap: one-second ticks cross it at the 66th wait, hour-long ones at the
  // first.
  DWORD m_now = 0xFFFF0000;  // the tick count wraps during the run

 private:
  DWORD m_step;
  std::vector<bool> m_scanning;
};

// A step is 5,400,000 ms, so tick 4 stands at 21,600,000, which is not above the limit, and tick 5
// at 27,000,000 ends the loop.
TEST(ServiceLoop, LeavesOnTheFirstIdleTickPastSixHours) {
  ScriptedHost host(CServiceLoop::kIdleLimitMs / 4);  // four ticks reach the limit exactly
  EXPECT_TRUE(CServiceLoop::Run(host));
  EXPECT_EQ(host.ticks, 5u);  // exactly 21,600,000 ms does not count
}

// Tick 7 finds seven hours elapsed and a scan, so the start moves an hour and six remain. Tick 8
// repeats this; tick 9 again sees seven hours, now without a scan, and ends the loop.
TEST(ServiceLoop, AScanAtTheLimitMovesItAnHourLaterAsOftenAsNeeded) {
  const DWORD hour = CServiceLoop::kScanExtensionMs;
  // Ticks of one hour: the limit is passed at tick 7; scans run at ticks 7 and 8.
  ScriptedHost host(hour, {false, false, false, false, false, false, true, true, false});
  EXPECT_TRUE(CServiceLoop::Run(host));
  EXPECT_EQ(host.ticks, 9u);
}

TEST(ServiceLoop, StopEventEndsTheLoop) {
  ScriptedHost host(CServiceLoop::kTickMs);
  host.stopAtTick = 3;
  EXPECT_FALSE(CServiceLoop::Run(host));
  EXPECT_EQ(host.ticks, 2u);
}

// The count reaches 31 after tick 31, so tick 32 trims and resets it. Tick 64 would be next, but
// ticks under a scan only add to the count, so tick 68 trims at once and tick 100 follows 32 ticks
// later.
TEST(ServiceLoop, TrimsOnTheThirtySecondIdleTickAndWaitsForAScanToEnd) {
  std::vector<bool> scanning(100, false);
  for (size_t tick = 62; tick <= 66; ++tick) scanning[tick] = true;  // ticks 63 to 67
  ScriptedHost host(CServiceLoop::kTickMs, scanning);
  host.stopAtTick = 101;
  CServiceLoop::Run(host);
  EXPECT_EQ(host.trims, (std::vector<size_t>{32, 68, 100}));
}

std::wstring Utf16File(const zyntest::StagedFolder& folder, const std::wstring& name) {
  const std::string bytes = folder.ReadFile(name);
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
}

TEST(ServiceDebugLog, WritesUtf16LinesWithThreadAndTime) {
  zyntest::StagedFolder folder;
  {
    CServiceDebugLog log((folder / L"Zynrp.exe.log").c_str());
    log.Write(L"old run");
  }
  CServiceDebugLog log((folder / L"Zynrp.exe.log").c_str());
  log.Write(L"CRPScannerHost::OnOtherSideQuit");
  log.Write(std::wstring(300, L'x').c_str());
  const std::wstring text = Utf16File(folder, L"Zynrp.exe.log");
  // Without a line feed, `npos + 1` wraps to 0, `first` is empty and the match below fails.
  const std::wstring first = text.substr(0, text.find(L'\n') + 1);
  EXPECT_TRUE(std::regex_match(first, std::wregex(L"\\[" + std::to_wstring(GetCurrentThreadId()) +
                                                  L"\\] \\d{2}:\\d{2}:\\d{2}:\\d{3} - "
                                                  L"CRPScannerHost::OnOtherSideQuit\\r\\n")));
  EXPECT_EQ(text.find(L"old run"), std::wstring::npos);  // emptied when first opened in a run
  const std::wstring second = text.substr(first.size());
  EXPECT_EQ(second.size(), static_cast<size_t>(CServiceDebugLog::kLineChars));  // cut, line end too
  EXPECT_EQ(second.back(), L'x');
}

// Values below the full field width make missing padding show.
TEST(ServiceDebugLog, FormatsTheFieldsZeroPadded) {
  SYSTEMTIME time = {};
  time.wHour = 7;
  time.wMinute = 5;
  time.wSecond = 9;
  time.wMilliseconds = 42;
  EXPECT_EQ(CServiceDebugLog::FormatLine(1234, time, L"text"), CString(L"[1234] 07:05:09:042 - text\r\n"));
}

TEST(ServiceDebugLog, TheServiceLogIsNamedAfterTheProgram) {
  WriteServiceDebugLog(L"named");
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::wstring log = std::wstring(path) + L".log";
  // Without FILE_SHARE_WRITE this open would fail while a handle still has the log open for
  // writing.
  HANDLE file = CreateFileW(log.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  wchar_t buffer[128] = {};
  DWORD read = 0;
  // Reading one character less than the zeroed buffer holds keeps the text terminated.
  ReadFile(file, buffer, sizeof(buffer) - sizeof(wchar_t), &read, nullptr);
  CloseHandle(file);
  EXPECT_NE(std::wstring(buffer).find(L" - named\r\n"), std::wstring::npos);
}

}  // namespace
