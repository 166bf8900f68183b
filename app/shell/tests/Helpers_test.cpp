// The helper functions that work on the program folder, the registry and other processes, in
// this test program's own staged folder: the debug log, update.txt, running a program with a
// blank in its path, the Run value and the service's start type, the broadcast list, the
// settings notice, the processor-load meter and the binding of dialog controls.
#include <afxwin.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "AutoRun.h"
#include "CpuUsage.h"
#include "DebugLog.h"
#include "LibraryVersionInfo.h"
#include "MainHelpers.h"
#include "NotifyWindowList.h"
#include "ProtectSettings.h"
#include "RunValues.h"
#include "SettingsNotice.h"
#include "StagedFolder.h"
#include "TestFiles.h"
#include "ZynHandle.h"

namespace {

// File names are joined straight onto this text throughout the tests, so they rely on
// GetModuleFolder ending in a backslash.
std::wstring Folder() { return std::wstring(GetModuleFolder()); }

std::wstring ProgramPath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// Everything in one test: the log's first line of the process deletes the old log.
TEST(DebugLogTest, WritesLinesOnlyWhileDebugStartExistsAndStartsANewLog) {
  // The suffix goes after the whole program name, so a program "a.exe" logs to "a.exe.log".
  const std::wstring log = ProgramPath() + L".log";
  const std::wstring marker = Folder() + L"debug.start";
  // The seeded text serves two checks: it must survive a call made without the marker, and it must
  // be gone once the first real line is written.
  ASSERT_TRUE(zyntest::WriteBytes(log, "the previous run's log\r\n"));
  DeleteFileW(marker.c_str());
  DebugLog(L"not written");
  EXPECT_EQ(zyntest::ReadBytes(log), "the previous run's log\r\n");

  ASSERT_TRUE(zyntest::WriteBytes(marker, ""));
  DebugLog(L"Start skip white!");
  DebugLog(L"\x626B\x63CF");  // 扫描
  // A null line must write nothing: five calls follow the creation of the marker, but only four
  // lines are expected below.
  WriteDebugLogLine(nullptr);
  const std::wstring longText(2000, L'x');
  DebugLog(longText.c_str());
  const std::wstring longChinese(600, L'\x6BD2');
  DebugLog(longChinese.c_str());
  DeleteFileW(marker.c_str());

  const std::string text = zyntest::ReadBytes(log);
  // Groups: 1 is the thread id, 2 to 5 are the time down to milliseconds, and 6 is the text
  // without its line end.
  const std::regex line(R"(\[(\d+)\] (\d\d):(\d\d):(\d\d):(\d\d\d) ([^\r\n]*)\r\n)");
  std::vector<std::string> bodies;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) {
    EXPECT_EQ(std::stoul((*it)[1]), GetCurrentThreadId());
    // At most 1024 bytes of line plus the two bytes of the line end.
    EXPECT_LE(it->length(), 1026);
    bodies.push_back((*it)[6]);
  }
  ASSERT_EQ(bodies.size(), 4u) << text;
  EXPECT_EQ(bodies[0], "Start skip white!");
  // The log holds double-byte text, not UTF-8: two characters give four bytes.
  EXPECT_EQ(bodies[1], "\xC9\xA8\xC3\xE8");
  // Cut to 1024 bytes before the line end, never inside a double-byte character.
  const size_t prefix = text.find("] ") + 2 + 13;
  // The prefix is the bracketed thread id, a blank and 13 characters of time. With "[1234] " it is
  // 7 + 13 = 20 bytes, which leaves 1004 for the text.
  EXPECT_EQ(bodies[2], std::string(1024 - prefix, 'x'));
  EXPECT_EQ(bodies[3].size() % 2, 0u);
  // When the room left is odd, the last double-byte character does not fit whole and one more byte
  // is given up: of 1003 bytes, 1002 are used.
  EXPECT_GE(bodies[3].size(), 1024 - prefix - 1);
  EXPECT_EQ(bodies[3].substr(0, 2), "\xB6\xBE");
}

TEST(LibraryVersionInfoTest, ReadsTheLabelsALaterLineWinning) {
  const std::wstring path = Folder() + L"update-test.txt";
  // The first signature line must lose to the last one, and the blanks around the values must not
  // reach the results.
  ASSERT_TRUE(zyntest::WriteBytes(path,
                                  "Engine update\r\n"
                                  "Signature number: 1200\r\n"
                                  "Update time GMT:  1700000000 \r\n"
                                  "Version: 7.1 beta\r\n"
                                  "Signature number:   1234567 (daily)\r\n"));
  DWORD time = 0;
  int number = 0;
  CString signature, version;
  ASSERT_TRUE(ReadLibraryVersionInfo(&time, &number, &signature, &version, path.c_str()));
  EXPECT_EQ(time, 1700000000u);
  // The number and the text come from the same line: the number stops at the blank before
  // "(daily)", while the text keeps everything.
  EXPECT_EQ(number, 1234567);
  EXPECT_STREQ(signature, L"1234567 (daily)");
  EXPECT_STREQ(version, L"7.1 beta");

  // Distinct starting values show that a failed read leaves each output as the caller set it.
  DWORD untouchedTime = 5;
  int untouchedNumber = 6;
  CString untouched(L"kept");
  EXPECT_FALSE(ReadLibraryVersionInfo(&untouchedTime, &untouchedNumber, &untouched, &untouched,
                                      (Folder() + L"missing.txt").c_str()));
  EXPECT_EQ(untouchedTime, 5u);
  EXPECT_EQ(untouchedNumber, 6);
  EXPECT_STREQ(untouched, L"kept");
  EXPECT_STREQ(GetUpdateInfoPath(), (Folder() + L"Plugins\\update.txt").c_str());
  EXPECT_STREQ(GetEngineCachePath(), (Folder() + L"Plugins\\cache.000").c_str());
}

// A program in a folder with a blank, beside a decoy that an unquoted command would start.
TEST(RunAndWaitTest, RunsTheQuotedProgramAndRefusesCommandsTooLong) {
  const std::wstring base = Folder() + L"run";
  CreateDirectoryW((base + L" me").c_str(), nullptr);
  const std::wstring real = base + L" me\\links_marker.exe";
  ASSERT_TRUE(CopyFileW((zyntest::BuildBinFolder() + L"links_marker.exe").c_str(), real.c_str(), FALSE));
  // The decoy is "run.exe". Windows tries it first for an unquoted "...\run me\links_marker.exe",
  // because it cuts such a command at the blank.
  ASSERT_TRUE(CopyFileW((zyntest::BuildBinFolder() + L"links_marker.exe").c_str(), (base + L".exe").c_str(), FALSE));
  // The child inherits this variable, which makes it stay long enough for the wait to be measured.
  // It is cleared after the run so that later children do not get it.
  SetEnvironmentVariableW(L"ZYN_MARKER_MS", L"1500");
  const DWORD start = GetTickCount();
  EXPECT_TRUE(RunAndWait((real + L" first").c_str(), Folder().c_str(), 10000));
  EXPECT_GE(GetTickCount() - start, 1400u);  // it waited past the first second
  SetEnvironmentVariableW(L"ZYN_MARKER_MS", nullptr);
  const std::string marker = zyntest::ReadBytes(base + L" me\\marker.txt");
  // The closing quote before " first" shows that the quotes enclose only the program and that the
  // argument stays outside them.
  EXPECT_NE(marker.find("links_marker.exe\" first"), std::string::npos) << marker;
  EXPECT_FALSE(zyntest::Exists(Folder() + L"marker.txt"));  // the decoy did not run

  // The command has kRunCommandChars - 2 characters, so a pair of quotes brings it to exactly
  // kRunCommandChars, and that must already be refused.
  const std::wstring tooLong = real + L" " + std::wstring(kRunCommandChars - real.size() - 3, L'a');
  EXPECT_FALSE(RunAndWait(tooLong.c_str(), Folder().c_str(), 0));
  EXPECT_FALSE(RunAndWait((Folder() + L"missing.exe").c_str(), Folder().c_str(), 0));
}

// The Run value under HKEY_CURRENT_USER and the service's start type, when its key exists.
TEST(SetAutoRunTest, WritesTheRunValueAndTheServiceStartType) {
  const wchar_t* name = L"ZynvgAutoRunTest";
  ZynRegKey service;
  // The key is made here because SetAutoRun changes the start type only where the key exists. This
  // needs write access to HKEY_LOCAL_MACHINE.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kServiceKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            service.Receive(), nullptr),
            ERROR_SUCCESS);
  // A missing value reads as 0, because a failed query leaves the initial value alone.
  auto start = [&] {
    DWORD value = 0, size = sizeof value;
    RegQueryValueExW(service.Get(), L"Start", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    return value;
  };
  auto runValue = [&] {
    ZynRegKey run;
    wchar_t text[300] = {};
    // One character of the zeroed buffer is held back, so the text ends in a zero even if the
    // stored value has none.
    DWORD size = sizeof text - sizeof(wchar_t), type = 0;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKeyPath, 0, KEY_READ, run.Receive()) != ERROR_SUCCESS ||
        RegQueryValueExW(run.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS)
      return std::wstring(L"(none)");
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(size, (wcslen(text) + 1) * sizeof(wchar_t));  // the terminator is stored
    return std::wstring(text);
  };

  SetAutoRun(name, TRUE);
  EXPECT_EQ(runValue(), L"\"" + Folder() + L"Zynvg.exe\" /autorun");
  EXPECT_EQ(start(), kServiceStartAutomatic);
  // Switching on twice must give the same value, not a second or altered one.
  SetAutoRun(name, TRUE);
  EXPECT_EQ(runValue(), L"\"" + Folder() + L"Zynvg.exe\" /autorun");
  SetAutoRun(name, FALSE);
  EXPECT_EQ(runValue(), L"(none)");
  EXPECT_EQ(start(), kServiceStartOnDemand);
  // No service key: only the Run value changes.
  service.Reset();
  // The test's own handle had to be closed first: Windows removes a deleted key only when its last
  // handle is closed.
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kServiceKeyPath);
  SetAutoRun(name, TRUE);
  EXPECT_EQ(runValue(), L"\"" + Folder() + L"Zynvg.exe\" /autorun");
  SetAutoRun(name, FALSE);
  EXPECT_EQ(runValue(), L"(none)");
  // Switching on and off again must not have created the service key.
  ZynRegKey absent;
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kServiceKeyPath, 0, KEY_READ, absent.Receive()), ERROR_SUCCESS);
}

// Windows that record the broadcasts they receive.
class CRecordingWnd : public CWnd {
 public:
  BOOL Create() { return CreateEx(0, AfxRegisterWndClass(0), L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr); }
  std::vector<std::pair<UINT, WPARAM>> received;
  // When set, this window is taken off the list while the broadcast that reached the receiver is
  // still running.
  HWND unregisterOnSend = nullptr;

 protected:
  // The range test depends on the numeric order of the messages: the settings and update messages
  // must lie between the two bounds to be recorded. lParam is not kept.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= WM_ZYN_CUSTOM_EVENT && message <= WM_ZYN_SCAN_EVENT) {
      received.emplace_back(message, wParam);
      if (unregisterOnSend) UnregisterNotifyWindow(unregisterOnSend);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Delivers what is waiting for this thread and returns once the queue is empty, so posted
// broadcasts can be checked right after it.
void PumpPosted() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

TEST(NotifyWindowListTest, BroadcastsToEachRegisteredWindowOnce) {
  EXPECT_EQ(BroadcastSendToAll(WM_ZYN_CUSTOM_EVENT, 0, 0), 0u);
  CRecordingWnd first, second;
  ASSERT_TRUE(first.Create() && second.Create());
  RegisterNotifyWindow(first.m_hWnd);
  RegisterNotifyWindow(second.m_hWnd);
  // Registering a window again must not add a second entry, or it would get each broadcast twice.
  RegisterNotifyWindow(first.m_hWnd);
  EXPECT_EQ(GetNotifyWindowList().size(), 2u);

  // The result counts the windows reached, and TRUE arrives as a wParam of 1.
  EXPECT_EQ(BroadcastScanEvent(TRUE, 3), 2u);
  EXPECT_TRUE(first.received.empty());  // posted
  PumpPosted();
  EXPECT_EQ(first.received, (std::vector<std::pair<UINT, WPARAM>>{{WM_ZYN_SCAN_EVENT, 1}}));
  EXPECT_EQ(second.received, first.received);

  // A receiver that takes the next window out of the list during a sent broadcast.
  first.unregisterOnSend = second.m_hWnd;
  // This broadcast is sent, so the first window handles it before the call returns and removes the
  // second before its turn. The count is therefore 1, and no pumping is needed.
  EXPECT_EQ(BroadcastUpdateState(nullptr), 1u);
  EXPECT_EQ(first.received.size(), 2u);
  EXPECT_EQ(second.received.size(), 1u);
  UnregisterNotifyWindow(first.m_hWnd);
  // Removing a window that is no longer listed must do nothing.
  UnregisterNotifyWindow(first.m_hWnd);
  EXPECT_TRUE(GetNotifyWindowList().empty());
}

TEST(SettingsNoticeTest, SavesOnlyForFlagZeroAndRefreshesEveryWindow) {
  CRecordingWnd window;
  ASSERT_TRUE(window.Create());
  RegisterNotifyWindow(window.m_hWnd);
  const std::wstring ini = std::wstring(GetSettingIniPath());
  // Without the old file, its existence alone tells whether a notice saved the settings.
  DeleteFileW(ini.c_str());
  SendSettingsNotice(1);
  EXPECT_FALSE(zyntest::Exists(ini));
  GetAppSettings().m_nLevel = 1;
  SendSettingsNotice(0);
  EXPECT_TRUE(zyntest::Exists(ini));
  // The start value differs from the expected level, so a read that fills in nothing cannot pass.
  LONGLONG level = -1;
  EXPECT_TRUE(ReadSettingInt(ini.c_str(), L"37", &level));
  EXPECT_EQ(level, 1);
  PumpPosted();
  // Both notices reach the window in order with their flag as wParam. Only the saving depends on
  // the flag.
  EXPECT_EQ(window.received, (std::vector<std::pair<UINT, WPARAM>>{{WM_ZYN_SETTINGS_APPLIED, 1},
                                                                    {WM_ZYN_SETTINGS_APPLIED, 0}}));
  UnregisterNotifyWindow(window.m_hWnd);
}

TEST(CpuUsageTest, MeasuresTheLoadBetweenReadings) {
  CCpuUsage meter;
  const DWORD until = GetTickCount() + 300;
  // volatile keeps the compiler from removing the loop, which gives the meter about 300 ms of work
  // to measure.
  volatile unsigned spin = 0;
  while (GetTickCount() < until) ++spin;
  const int usage = meter.GetUsage();
  // Only the range is checked, because the load depends on what else the machine is doing.
  EXPECT_GE(usage, 0);
  EXPECT_LE(usage, 100);
}

TEST(BindDlgItemTest, FillsAnEmptySlotWithTheControlsOwnObjectOnly) {
  CRecordingWnd dialog;
  ASSERT_TRUE(dialog.Create());
  CWnd owned;
  ASSERT_TRUE(owned.Create(nullptr, L"", WS_CHILD, CRect(0, 0, 5, 5), &dialog, 1001));
  // Made with the plain Windows call, this control has no CWnd object of its own. MFC would hand
  // out a temporary one that it deletes later, so a slot must not keep it.
  ASSERT_TRUE(CreateWindowExW(0, L"BUTTON", L"", WS_CHILD, 0, 0, 5, 5, dialog.m_hWnd,
                              reinterpret_cast<HMENU>(1002), nullptr, nullptr));
  CDataExchange exchange(&dialog, FALSE);
  CWnd* slot = nullptr;
  BindDlgItem(&exchange, 1001, &slot);
  EXPECT_EQ(slot, &owned);
  // Binding also makes the control the exchange's last one and marks it as not being an edit
  // field.
  EXPECT_EQ(exchange.m_hWndLastControl, owned.m_hWnd);
  EXPECT_FALSE(exchange.m_bEditLastControl);
  // A slot that already points somewhere must keep its pointer, even when the control has an
  // object.
  CWnd* filled = &dialog;
  BindDlgItem(&exchange, 1001, &filled);
  EXPECT_EQ(filled, &dialog);
  CWnd* plain = nullptr;
  BindDlgItem(&exchange, 1002, &plain);
  EXPECT_EQ(plain, nullptr);
}

}  // namespace
