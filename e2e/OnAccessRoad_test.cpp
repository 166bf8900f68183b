// The on-access road end to end under Wine: the service's "/safemode" body in a program folder of
// its own, the filter-driver stand-in watching the drives, and a client playing the main program
// on the OnAccess pipes. Protection switched on, a file with the EICAR test signature written
// into a watched folder is quarantined and deleted, logged and reported; switched off, the same
// file is left alone.
#include <RealtimeLog.h>
#include <SectionMgr.h>
#include <gtest/gtest.h>

#include <string>

#include "ServiceFolder.h"
#include "TestFiles.h"

namespace {

using zyne2e::ServiceFolder;
using zyne2e::WorkFolder;

constexpr DWORD kClientMs = 240000;
const std::wstring kOutcomes[] = {L"已清除", L"文件已删除", L"访问被拒绝", L"隔离失败", L"病毒已清除"};

// The text after `prefix` on the first line that starts with it, or "?" when there is none.
std::wstring LineAfter(const std::wstring& text, const std::wstring& prefix) {
  const std::vector<std::wstring> lines = zyne2e::LinesOf(text, prefix);
  return lines.empty() ? L"?" : lines.front();
}

// The texts after `prefix` on every line that starts with it, joined by blanks.
std::wstring AllAfter(const std::wstring& text, const std::wstring& prefix) {
  std::wstring joined;
  for (const std::wstring& line : zyne2e::LinesOf(text, prefix)) joined += (joined.empty() ? L"" : L" ") + line;
  return joined;
}

int StoreItems() {
  CSectionMgr store;
  return store.CountItems();
}

class OnAccessRoad : public ::testing::TestWithParam<zyne2e::ServiceMode> {};

TEST_P(OnAccessRoad, ADetectedFileIsQuarantinedDeletedLoggedAndReportedWhileProtectionIsOn) {
  ServiceFolder folder;
  folder.SetSetting(11, 0);  // files that cannot be cleaned are deleted
  folder.SetSetting(37, 0);  // level 0: every file, not only those on the desktop
  WorkFolder watched(L"zyn_e2e_onaccess", true);
  const std::wstring file = watched / L"eicar.com";
  const int storedBefore = StoreItems();
  ASSERT_TRUE(folder.StartService(GetParam()));

  const std::wstring out = folder / L"onaccess_client.out";
  EXPECT_EQ(folder.RunAs(L"e2e_onaccess_client.exe", L"Zynvg.exe", L"\"" + out + L"\" on \"detect=" + file + L"\" off \"ignore=" + file + L"\"",
                          kClientMs),
            0u);
  const std::wstring lines = zyne2e::ReadUtf8File(out);
  SCOPED_TRACE(std::string(lines.begin(), lines.end()));

  // "SO" 1: protection runs, with the do-not-disturb state after it.
  EXPECT_EQ(LineAfter(lines, L"SS "), L"0");
  EXPECT_NE(LineAfter(lines, L"GL "), L"?");

  // The detection: reported with path, threat and outcome, and the file is gone.
  const std::wstring report = LineAfter(lines, L"ST ");
  EXPECT_EQ(report.substr(0, report.find(L'|')), file);
  EXPECT_NE(report.find(L"|EICAR-Test-File|"), std::wstring::npos);
  const std::wstring outcome = report.substr(report.rfind(L'|') + 1);
  EXPECT_EQ(outcome, L"文件已删除");
  EXPECT_NE(lines.find(L"GONE 1"), std::wstring::npos);

  // "SO" 0: protection off, and the file written again stays.
  EXPECT_NE(lines.find(L"SS 1"), std::wstring::npos);
  EXPECT_NE(lines.find(L"KEPT 1"), std::wstring::npos);
  EXPECT_EQ(lines.find(L"ST ", lines.find(L"SS 1")), std::wstring::npos);

  // The day log holds the record, and the store holds the quarantined copy.
  RealtimeLogMap records;
  ASSERT_TRUE(RealtimeLog::ReadDayFile(folder.TodayRealtimeLog().c_str(), records));
  ASSERT_FALSE(records.empty());
  const RealtimeLogRecord& record = records.rbegin()->second;
  EXPECT_EQ(std::wstring(record.path), file);
  EXPECT_EQ(std::wstring(record.threat), L"EICAR-Test-File");
  EXPECT_EQ(std::wstring(record.outcome), outcome);
  EXPECT_EQ(StoreItems(), storedBefore + 1);

  EXPECT_TRUE(folder.StopService());
}

INSTANTIATE_TEST_SUITE_P(SafeModeAndService, OnAccessRoad,
                         ::testing::Values(zyne2e::ServiceMode::kSafeMode, zyne2e::ServiceMode::kService));

// A driver whose scanner does not start (the driver's test build with its switch file): "SO" 1
// answers 2 (protection could not be started), a repeated "SO" 1 answers 2 again without a new
// attempt, and only "SO" 0 then "SO" 1 tries again.
TEST(OnAccessSwitch, AFailedProtectionStartIsReportedAndTriedAgainAfterSwitchingOff) {
  ServiceFolder folder;
  ASSERT_TRUE(folder.CopyFromBin(L"testbuild\\BDFLTLIB.DLL", L"BDFLTLIB.DLL"));
  const std::wstring failSwitch = folder / L"BDFLTLIB.fail";
  ASSERT_TRUE(zyntest::WriteBytes(failSwitch, "StartScanner"));
  ASSERT_TRUE(folder.StartService());
  const std::wstring out = folder / L"onaccess_client.out";

  EXPECT_EQ(folder.RunAs(L"e2e_onaccess_client.exe", L"Zynvg.exe", L"\"" + out + L"\" on on", kClientMs), 0u);
  EXPECT_EQ(AllAfter(zyne2e::ReadUtf8File(out), L"SS "), L"2 2");

  // The driver would start now, but only "SO" 0 and then "SO" 1 try it again.
  DeleteFileW(failSwitch.c_str());
  EXPECT_EQ(folder.RunAs(L"e2e_onaccess_client.exe", L"Zynvg.exe", L"\"" + out + L"\" on off on", kClientMs), 0u);
  EXPECT_EQ(AllAfter(zyne2e::ReadUtf8File(out), L"SS "), L"2 1 0");
  EXPECT_TRUE(folder.StopService());
}

}  // namespace
