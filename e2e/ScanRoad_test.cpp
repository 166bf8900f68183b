// The on-demand road end to end under Wine: the service's "/safemode" body in a program folder of
// its own and a client playing the main program on the scanner proxy. A custom scan of a folder
// tree with test threats reports them; the list task of ToKill.dat then quarantines, disinfects
// and deletes them with a result for each file.
#include <SectionMgr.h>
#include <ToKillList.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "ServiceFolder.h"

namespace {

using zyne2e::ServiceFolder;
using zyne2e::LinesOf;
using zyne2e::WorkFolder;

constexpr DWORD kClientMs = 240000;
const std::string kCleanBody(4096, 'c');

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  std::ofstream(path.c_str(), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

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
    ASSERT_TRUE(enginetest::WriteZip(zip_, {{"readme.txt", kCleanBody}, {"eicar.com", enginetest::EicarBytes()}}));
    WriteBytes(patched_, enginetest::WithPattern(kCleanBody, 100));
    WriteBytes(clean_, kCleanBody);
  }

  // Runs the client staged as the main program; its output.
  std::wstring RunClient(const std::wstring& mode, const std::wstring& argument) {
    const std::wstring out = folder_ / (L"scan_client_" + mode + L".out");
    EXPECT_EQ(folder_.RunAs(L"e2e_scan_client.exe", L"Zynvg.exe",
                            L"\"" + out + L"\" " + mode + L" \"" + argument + L"\"", kClientMs),
              0u);
    return zyne2e::ReadUtf8File(out);
  }

  ServiceFolder folder_;
  WorkFolder tree_{L"zyn_e2e_scan"};
  const std::wstring eicar_ = tree_ / L"plain\\eicar.com";
  const std::wstring zip_ = tree_ / L"zip\\pack.zip";
  const std::wstring patched_ = tree_ / L"win32\\patched.exe";
  const std::wstring clean_ = tree_ / L"plain\\clean.txt";
};

class ScanRoadModes : public ScanRoad, public ::testing::WithParamInterface<zyne2e::ServiceMode> {};

TEST_P(ScanRoadModes, ACustomScanReportsTheThreatsAndTheListTaskHandlesThem) {
  ASSERT_TRUE(folder_.StartService(GetParam()));
  const std::wstring root = tree_.Path().substr(0, tree_.Path().size() - 1);  // no "\" before the quote
  const std::wstring scan = RunClient(L"custom", root);
  SCOPED_TRACE(std::string(scan.begin(), scan.end()));
  const std::vector<std::wstring> threats = LinesOf(scan, L"THREAT ");
  EXPECT_TRUE(AnyContains(threats, eicar_, L"EICAR-Test-File"));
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
// the last answered message, and it stops the scan.
TEST_F(ScanRoad, AScanWhoseClientWasKilledIsStoppedAndLogged) {
  ASSERT_TRUE(folder_.StartService());
  const std::wstring out = folder_ / L"scan_client_hang.out";
  HANDLE client = folder_.StartAs(L"e2e_scan_client.exe", L"Zynvg.exe", L"\"" + out + L"\" hang -");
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

}  // namespace
