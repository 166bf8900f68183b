// Scans that end and protection that stays on, tried against the running service as a local
// user would: a zip bomb (one member listed 10,000 times) whose scan Stop and StopAll end at once
// and the archive limits end by themselves; a threat written while an on-demand scan walks the
// files is still checked; two names the ANSI code page cannot tell apart are two files to the
// white cache.
#include <FlApi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlRequests.h"
#include "CraftedZip.h"
#include "EngineFixture.h"
#include "ServiceFolder.h"
#include "TestFiles.h"
#include "ZynHandle.h"

namespace {

using zyne2e::Answer;
using zyne2e::Eventually;
using zyne2e::kSomeProcess;
using zyne2e::LinesOf;
using zyne2e::ServiceFolder;
using zyne2e::WorkFolder;

constexpr DWORD kClientMs = 240000;
// Far less than reading a bomb's members would take, and a generous bound for ending it.
constexpr int kStopWithinMs = 10000;

std::wstring ScanPath(const WorkFolder& folder) { return folder.Path().substr(0, folder.Path().size() - 1); }

class ScanEnds : public ::testing::Test {
 protected:
  std::wstring RunClient(const std::wstring& mode, const std::wstring& argument) {
    std::wstring output;
    EXPECT_EQ(folder_.RunScanClient(mode, argument, output, kClientMs), 0u);
    return output;
  }
  // Protection on, through a client playing the main program, and the scanner up.
  void SwitchProtectionOn(const std::wstring& cleanFile) {
    const std::wstring out = folder_ / L"onaccess_client.out";
    ASSERT_EQ(folder_.RunAs(L"e2e_onaccess_client.exe", L"Zynvg.exe", L"\"" + out + L"\" on", kClientMs), 0u);
    ASSERT_TRUE(zyne2e::WaitForOnAccessScanner(cleanFile));
  }

  ServiceFolder folder_;
};

// The states of the records of objects in `file` (the file itself and its members).
std::vector<std::wstring> StatesOf(const std::wstring& output, const std::wstring& file) {
  std::vector<std::wstring> states;
  for (const std::wstring& line : LinesOf(output, L"RECORD ")) {
    const size_t state = line.find(L'|') + 1, files = line.find(L'|', state), path = line.find(L'|', files + 1) + 1;
    if (line.compare(path, file.size() + 1, file + L"|") == 0) states.push_back(line.substr(state, files - state));
  }
  return states;
}

// 770 KB that expand to 2.5 TB: a scan of it is given up at once on Stop and on StopAll (the host
// answering again), and left alone it ends at the archive limits with what was cut short
// reported as read in part (state 8).
TEST_F(ScanEnds, AZipBombIsEndedByStopByStopAllAndByTheArchiveLimits) {
  WorkFolder bombs{L"zyn_e2e_bomb"};
  const std::wstring bomb = bombs / L"bomb.zip";
  const uint32_t member = 256u << 20;
  ASSERT_TRUE(zyntest::WriteBytes(
      bomb, enginetest::CraftZip({enginetest::CraftedMember{"zeros.bin", enginetest::DeflatedZeros(member), true, member}},
                                 10000)));
  ASSERT_TRUE(folder_.StartService());

  for (const wchar_t* mode : {L"stopnow", L"stopall"}) {
    const std::wstring scan = RunClient(mode, ScanPath(bombs));
    SCOPED_TRACE(std::string(scan.begin(), scan.end()));
    const std::vector<std::wstring> stopped = LinesOf(scan, L"STOPPED ");
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_LT(std::stoi(stopped[0]), kStopWithinMs);
    EXPECT_EQ(LinesOf(scan, L"SCANNING "), std::vector<std::wstring>{L"0"});
  }

  const std::wstring whole = RunClient(L"custom", ScanPath(bombs));
  SCOPED_TRACE(std::string(whole.begin(), whole.end()));
  const std::vector<std::wstring> states = StatesOf(whole, bomb);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), L"8");
  EXPECT_EQ(LinesOf(whole, L"STATE ").back(), L"4 3");
  EXPECT_TRUE(folder_.StopService());
}

// The on-access check holds back only while an on-demand scan takes the system areas; once the
// scan walks the files, a threat opened elsewhere is scanned and denied.
TEST_F(ScanEnds, AThreatOpenedWhileAScanWalksTheFilesIsChecked) {
  folder_.SetSetting(37, 0);  // level 0: every file
  WorkFolder slow{L"zyn_e2e_slowwalk"};
  ASSERT_TRUE(enginetest::WriteZip(slow / L"slow0.zip", {{"zeros.bin", std::string(64u << 20, '\0')}}));
  for (int copy = 1; copy < 20; ++copy)
    ASSERT_TRUE(CopyFileW((slow / L"slow0.zip").c_str(), (slow / (L"slow" + std::to_wstring(copy) + L".zip")).c_str(),
                          FALSE));
  WorkFolder work{L"zyn_e2e_written"};
  zyntest::WriteBytes(work / L"clean.exe", "an ordinary file");
  zyntest::WriteBytes(work / L"eicar.com", enginetest::EicarBytes());
  ASSERT_TRUE(folder_.StartService());
  SwitchProtectionOn(work / L"clean.exe");

  const std::wstring out = folder_ / L"scan_client_hang.out";
  HANDLE client = folder_.StartAs(L"e2e_scan_client.exe", L"Zynvg.exe",
                                  L"\"" + out + L"\" hang \"" + ScanPath(slow) + L"\"");
  ASSERT_NE(client, nullptr);
  const bool walking = Eventually(
      [&] {
        for (const std::wstring& line : LinesOf(zyne2e::ReadUtf8File(out), L"RECORD 0|"))
          if (line.find(slow.Path()) != std::wstring::npos) return true;
        return false;
      },
      60000);
  const LONG answer = Answer(kSomeProcess, kFlRequestForced, work / L"eicar.com");
  TerminateProcess(client, 1);
  WaitForSingleObject(client, 10000);
  CloseHandle(client);
  ASSERT_TRUE(walking);
  EXPECT_EQ(answer, 2);
  EXPECT_TRUE(folder_.StopService());
}

// "ก.com" and "ข.com" are both "?.com" in the ANSI code page. With the same size and time, the
// clean first one's entry in the white cache must not let the second, a test threat, through.
TEST_F(ScanEnds, NamesTheAnsiCodePageCannotTellApartAreTwoFilesToTheWhiteCache) {
  folder_.SetSetting(37, 0);
  WorkFolder work{L"zyn_e2e_names"};
  const std::wstring clean = work / L"\x0e01.com", threat = work / L"\x0e02.com";
  const std::string eicar = enginetest::EicarBytes();
  ASSERT_TRUE(zyntest::WriteBytes(clean, std::string(eicar.size(), 'x')));
  ASSERT_TRUE(zyntest::WriteBytes(threat, eicar));
  FILETIME when = {};
  GetSystemTimeAsFileTime(&when);
  for (const std::wstring& path : {clean, threat}) {
    const ZynKernelHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(SetFileTime(file.Get(), nullptr, nullptr, &when));
  }
  ASSERT_TRUE(folder_.StartService());
  SwitchProtectionOn(work / L"\x0e01.com");  // the clean one: scanned, then in the white cache
  EXPECT_EQ(Answer(kSomeProcess, kFlRequestForced, clean), 1);
  EXPECT_EQ(Answer(kSomeProcess, kFlRequestForced, threat), 2);
  EXPECT_TRUE(folder_.StopService());
}

}  // namespace
