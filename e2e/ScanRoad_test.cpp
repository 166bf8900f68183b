// The on-demand road end to end under Wine: the service's "/safemode" body in a program folder of
// its own and a client playing the main program on the scanner proxy. A custom scan of a folder
// tree with test threats reports them; the list task of ToKill.dat then quarantines, disinfects
// and deletes them with a result for each file. A quick scan takes the system areas first; a
// custom scan of a larger tree is paused, resumed, stopped and has an object skipped; a file that
// another process holds without sharing is passed over.
#include <SectionMgr.h>
#include <ToKillList.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "ServiceFolder.h"
#include "TestFiles.h"

namespace {

using zyne2e::ServiceFolder;
using zyne2e::LinesOf;
using zyne2e::WorkFolder;
using enginetest::Narrow;

constexpr DWORD kClientMs = 240000;
const std::string kCleanBody(4096, 'c');

using zyntest::Exists;
using zyntest::ReadBytes;
using zyntest::WriteBytes;

// A folder as a scan path: no "\" before the closing quote of the client's command line.
std::wstring ScanPath(const WorkFolder& folder) { return folder.Path().substr(0, folder.Path().size() - 1); }

bool AnyContains(const std::vector<std::wstring>& lines, const std::wstring& a, const std::wstring& b) {
  for (const std::wstring& line : lines)
    if (line.find(a) != std::wstring::npos && line.find(b) != std::wstring::npos) return true;
  return false;
}

class ScanRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDirectoryW((tree_ / L"plain").c_str(), nullptr);
    CreateDirectoryW((tree_ / L"zip").c_str(), nullptr);
    CreateDirectoryW((tree_ / L"win32").c_str(), nullptr);
    WriteBytes(eicar_, enginetest::EicarBytes());
    WriteBytes(hidden_, enginetest::EicarBytes());
    ASSERT_TRUE(enginetest::WriteZip(zip_, {{"readme.txt", kCleanBody}, {"eicar.com", enginetest::EicarBytes()}}));
    WriteBytes(patched_, enginetest::WithPattern(kCleanBody, 100));
    WriteBytes(clean_, kCleanBody);
  }

  // Runs the client staged as the main program; its output.
  std::wstring RunClient(const std::wstring& mode, const std::wstring& argument) {
    std::wstring output;
    EXPECT_EQ(folder_.RunScanClient(mode, argument, output, kClientMs), 0u);
    return output;
  }

  ServiceFolder folder_;
  WorkFolder tree_{L"zyn_e2e_scan"};
  const std::wstring eicar_ = tree_ / L"plain\\eicar.com";
  const std::wstring hidden_ = tree_ / L"plain\\.hidden.com";  // a name beginning with a dot
  const std::wstring zip_ = tree_ / L"zip\\pack.zip";
  const std::wstring patched_ = tree_ / L"win32\\patched.exe";
  const std::wstring clean_ = tree_ / L"plain\\clean.txt";
};

class ScanRoadModes : public ScanRoad, public ::testing::WithParamInterface<zyne2e::ServiceMode> {};

TEST_P(ScanRoadModes, ACustomScanReportsTheThreatsAndTheListTaskHandlesThem) {
  ASSERT_TRUE(folder_.StartService(GetParam()));
  const std::wstring scan = RunClient(L"custom", ScanPath(tree_));
  SCOPED_TRACE(std::string(scan.begin(), scan.end()));
  const std::vector<std::wstring> threats = LinesOf(scan, L"THREAT ");
  EXPECT_TRUE(AnyContains(threats, eicar_, L"EICAR-Test-File"));
  EXPECT_TRUE(AnyContains(threats, hidden_, L"EICAR-Test-File"));
  EXPECT_TRUE(AnyContains(threats, L"pack.zip", L"EICAR-Test-File"));
  EXPECT_TRUE(AnyContains(threats, patched_, L"Win32.Zyn.TestPattern"));
  EXPECT_FALSE(AnyContains(threats, clean_, L""));
  EXPECT_TRUE(AnyContains(LinesOf(scan, L"STATE "), L" 4", L""));  // it ran
  EXPECT_TRUE(LinesOf(scan, L"ERROR ").empty());
  const std::vector<std::wstring> progress = LinesOf(scan, L"PROGRESS ");
  ASSERT_EQ(progress.size(), 1u);
  EXPECT_GT(std::stoi(progress[0]), 0);

  // The scan page's list: quarantine each file; the "Win32." one is disinfected, the other deleted.
  const int storedBefore = CSectionMgr().CountItems();
  const CString toKill = (folder_ / L"ToKill.dat").c_str();
  {
    CToKillListWriter writer(toKill);
    ASSERT_TRUE(writer.Add(eicar_.c_str(), L"EICAR-Test-File"));
    ASSERT_TRUE(writer.Add(patched_.c_str(), L"Win32.Zyn.TestPattern"));
    ASSERT_TRUE(writer.Finish());
  }
  const std::wstring list = RunClient(L"list", static_cast<LPCWSTR>(toKill));
  SCOPED_TRACE(std::string(list.begin(), list.end()));
  const std::vector<std::wstring> results = LinesOf(list, L"RESULT ");
  EXPECT_EQ(results.size(), 2u);
  EXPECT_TRUE(AnyContains(results, eicar_, L""));
  EXPECT_TRUE(AnyContains(results, patched_, L""));
  EXPECT_FALSE(Exists(eicar_));
  ASSERT_TRUE(Exists(patched_));
  EXPECT_EQ(ReadBytes(patched_).find(enginetest::DisinfectPattern()), std::string::npos);
  EXPECT_EQ(CSectionMgr().CountItems(), storedBefore + 2);
}

INSTANTIATE_TEST_SUITE_P(SafeModeAndService, ScanRoadModes,
                         ::testing::Values(zyne2e::ServiceMode::kSafeMode, zyne2e::ServiceMode::kService));

// The main program goes away during a scan: the host's next delivery fails more than 5000 ms after
// the last answered message, and it stops the scan. The scanned tree is slow enough to outlast
// that: archives each with a large member of zeros, which the engine takes its time to read.
TEST_F(ScanRoad, AScanWhoseClientWasKilledIsStoppedAndLogged) {
  WorkFolder slow{L"zyn_e2e_slow"};
  ASSERT_TRUE(enginetest::WriteZip(slow / L"slow0.zip", {{"zeros.bin", std::string(64u << 20, '\0')}}));
  for (int copy = 1; copy < 40; ++copy)
    ASSERT_TRUE(CopyFileW((slow / L"slow0.zip").c_str(), (slow / (L"slow" + std::to_wstring(copy) + L".zip")).c_str(),
                          FALSE));
  ASSERT_TRUE(folder_.StartService());
  const std::wstring out = folder_ / L"scan_client_hang.out";
  const std::wstring arguments = L"\"" + out + L"\" hang \"" + ScanPath(slow) + L"\"";
  HANDLE client = folder_.StartAs(L"e2e_scan_client.exe", L"Zynvg.exe", arguments);
  ASSERT_NE(client, nullptr);
  bool running = false;
  for (int waited = 0; waited < 600 && !running; ++waited) {
    running = zyne2e::ReadUtf8File(out).find(L"STATE 2 4") != std::wstring::npos;
    if (!running) Sleep(100);
  }
  EXPECT_TRUE(running);
  TerminateProcess(client, 1);
  WaitForSingleObject(client, 10000);
  CloseHandle(client);

  bool logged = false;
  for (int waited = 0; waited < 600 && !logged; ++waited) {
    logged = folder_.DebugLog().find(L"OnOtherSideQuit") != std::wstring::npos;
    if (!logged) Sleep(100);
  }
  EXPECT_TRUE(logged);
}

// Records of the client's output, split into their fields (kind, state, files, path, name).
std::vector<std::vector<std::wstring>> Records(const std::wstring& output) {
  std::vector<std::vector<std::wstring>> records;
  for (const std::wstring& line : LinesOf(output, L"RECORD ")) {
    std::vector<std::wstring> fields;
    size_t start = 0;
    for (size_t bar; (bar = line.find(L'|', start)) != std::wstring::npos && fields.size() < 4; start = bar + 1)
      fields.push_back(line.substr(start, bar - start));
    fields.push_back(line.substr(start));
    records.push_back(fields);
  }
  return records;
}

// The last state change the client heard of ("4 3": the task ended), or empty.
std::wstring LastState(const std::wstring& output) {
  const std::vector<std::wstring> states = LinesOf(output, L"STATE ");
  return states.empty() ? std::wstring() : states.back();
}

// The records after the line that starts with `mark`.
size_t RecordsAfter(const std::wstring& output, const std::wstring& mark) {
  const size_t at = output.find(L"\n" + mark);
  return at == std::wstring::npos ? 0 : LinesOf(output.substr(at + 1), L"RECORD ").size();
}

// The system areas (kind 2: "<System>" objects and the running processes' images) come first,
// then the files of the Windows folders, and nothing else.
TEST_F(ScanRoad, AQuickScanTakesTheSystemAreasFirstThenTheWindowsFolder) {
  ASSERT_TRUE(folder_.StartService());
  const std::wstring scan = RunClient(L"quick", L"-");
  SCOPED_TRACE(std::string(scan.begin(), scan.end()));
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  const auto records = Records(scan);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.front()[3], L"<System>");
  bool files = false;
  for (const auto& record : records) {
    if (record[0] == L"0") {
      files = true;
      EXPECT_EQ(_wcsnicmp(record[3].c_str(), windows, wcslen(windows)), 0) << Narrow(record[3]);
    } else {
      EXPECT_FALSE(files) << "system area after a file: " << Narrow(record[4]);
    }
  }
  EXPECT_TRUE(files);
  EXPECT_EQ(LastState(scan), L"4 3");
}

// A tree of 2,000 small files with three EICAR copies deep in it.
class ScanControl : public ScanRoad {
 protected:
  static constexpr int kFiles = 2000;

  void SetUp() override {
    for (int folder = 0; folder < 20; ++folder) {
      const std::wstring sub = big_ / (L"d" + std::to_wstring(folder));
      CreateDirectoryW(sub.c_str(), nullptr);
      for (int file = 0; file < kFiles / 20; ++file)
        WriteBytes(sub + L"\\f" + std::to_wstring(file) + L".txt", std::string(64 + file, 'a' + folder % 26));
    }
    for (const wchar_t* copy : {L"d3\\eicar1.com", L"d11\\eicar2.com", L"d19\\eicar3.com"})
      WriteBytes(big_ / copy, enginetest::EicarBytes());
    ASSERT_TRUE(folder_.StartService());
  }

  WorkFolder big_{L"zyn_e2e_big"};
};

TEST_F(ScanControl, APausedScanHoldsAndFinishesWhenResumed) {
  const std::wstring scan = RunClient(L"pause", ScanPath(big_));
  SCOPED_TRACE(std::string(scan.begin(), scan.end()));
  const std::vector<std::wstring> paused = LinesOf(scan, L"PAUSED ");
  ASSERT_EQ(paused.size(), 1u);
  const size_t space = paused[0].find(L' ');
  EXPECT_EQ(paused[0].substr(0, space), paused[0].substr(space + 1)) << "no records while paused";
  EXPECT_GT(RecordsAfter(scan, L"PAUSED "), 0u);
  EXPECT_EQ(LinesOf(scan, L"THREAT ").size(), 3u);
  EXPECT_EQ(LastState(scan), L"4 3");
}

TEST_F(ScanControl, AStoppedScanEndsWithoutFurtherRecords) {
  const std::wstring scan = RunClient(L"stop", ScanPath(big_));
  SCOPED_TRACE(std::string(scan.begin(), scan.end()));
  ASSERT_EQ(LinesOf(scan, L"PAUSED ").size(), 1u);
  EXPECT_EQ(RecordsAfter(scan, L"PAUSED "), 0u);
  EXPECT_LT(std::stoi(Records(scan).back()[2]), kFiles);
  EXPECT_EQ(LastState(scan), L"4 3");
}

// The skip names the object the client last heard of; the engine gives up the one it is reading
// (here the large member after it), and the scan goes on.
TEST_F(ScanRoad, ASkippedObjectIsGivenUp) {
  constexpr size_t kLargeMember = 256u << 20;  // long enough to be read when the skip comes
  WorkFolder skip{L"zyn_e2e_skip"};
  const std::wstring zip = skip / L"big.zip";
  {
    std::vector<std::pair<std::string, std::string>> members;  // built in place: a 32-bit process
    members.emplace_back("a.txt", kCleanBody);
    members.emplace_back("big.bin", std::string(kLargeMember, '\0'));
    members.back().second += enginetest::DisinfectPattern();
    ASSERT_TRUE(enginetest::WriteZip(zip, members));
  }
  WriteBytes(skip / L"eicar.com", enginetest::EicarBytes());
  ASSERT_TRUE(folder_.StartService());
  const std::wstring root = ScanPath(skip);

  const std::wstring whole = RunClient(L"custom", root);
  EXPECT_TRUE(AnyContains(LinesOf(whole, L"THREAT "), zip, L"Win32.Zyn.TestPattern"));
  const std::wstring skipped = RunClient(L"skip", root);
  SCOPED_TRACE(std::string(skipped.begin(), skipped.end()));
  EXPECT_EQ(LinesOf(skipped, L"SKIPPED "), std::vector<std::wstring>{zip});
  EXPECT_FALSE(AnyContains(LinesOf(skipped, L"THREAT "), zip, L""));
  EXPECT_TRUE(AnyContains(LinesOf(skipped, L"THREAT "), skip / L"eicar.com", L"EICAR-Test-File"));
  EXPECT_EQ(LastState(skipped), L"4 3");
}

TEST_F(ScanRoad, AFileHeldWithoutSharingIsPassedOver) {
  HANDLE held = CreateFileW(eicar_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(folder_.StartService());
  const std::wstring scan = RunClient(L"custom", ScanPath(tree_));
  CloseHandle(held);
  SCOPED_TRACE(std::string(scan.begin(), scan.end()));
  EXPECT_FALSE(AnyContains(LinesOf(scan, L"THREAT "), eicar_, L""));
  EXPECT_TRUE(AnyContains(LinesOf(scan, L"THREAT "), patched_, L"Win32.Zyn.TestPattern"));
  EXPECT_EQ(LastState(scan), L"4 3");
}

}  // namespace
