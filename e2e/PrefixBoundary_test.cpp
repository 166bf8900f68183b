// What a test run may reach on the build machine, end to end under Wine: the prefix maps the host
// as a network drive, so that the service's full scan and the filter driver's watch of the fixed
// drives stay inside the prefix, and the users' Desktop is a folder of the prefix, where the
// default protection level catches a threat. A canary holding the disinfectable test pattern in
// the build folder stays as it was through a full scan whose threats are all handled and through
// protection with automatic handling and deletion on while a program writes into the build
// folder. The installed builds of the engine and the driver ignore the stand-ins' test switch
// files, and the service's pipes carry the rights a standard user's main program needs.
#include <ToKillList.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "ObjectSecurity.h"
#include "PipeSecurity.h"
#include "ServiceFolder.h"
#include "TestFiles.h"
#include "ZynHandle.h"

namespace {

using zyne2e::LinesOf;
using zyne2e::ServiceFolder;
using zyne2e::WorkFolder;

constexpr DWORD kClientMs = 300000;
constexpr DWORD kRouterPipeWaitMs = 10000;
constexpr DWORD kRouterPipeLookMs = 20;
const std::wstring kOutcomes[] = {L"已清除", L"文件已删除", L"访问被拒绝", L"隔离失败", L"病毒已清除"};

// The build folder as the prefix sees it: the host's path on drive Z:.
std::wstring BuildFolder() {
  wchar_t unixPath[MAX_PATH] = {};
  GetEnvironmentVariableW(L"ZYN_BINARY_DIR", unixPath, MAX_PATH);
  std::wstring path = std::wstring(L"Z:") + unixPath + L"\\";
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

std::wstring DesktopFolder() {
  wchar_t path[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

// The text after "ST " of the report for `path`: "<threat>|<outcome>", or empty.
std::wstring ReportFor(const std::wstring& lines, const std::wstring& path) {
  for (const std::wstring& report : LinesOf(lines, L"ST "))
    if (report.compare(0, path.size() + 1, path + L"|") == 0) return report.substr(path.size() + 1);
  return std::wstring();
}

// A file of the build folder holding the disinfectable test pattern, deleted at the end.
class Canary {
 public:
  Canary()
      : m_folder(BuildFolder() + L"e2e-canary-" + std::to_wstring(GetCurrentProcessId()) + L"\\"),
        m_bytes(enginetest::WithPattern(std::string(4096, 'c'), 1000)) {
    zyntest::WriteBytes(Path(), m_bytes);
  }
  ~Canary() { zyntest::DeleteTree(m_folder); }
  std::wstring Path() const { return m_folder + L"zyn-canary.exe"; }
  std::wstring Folder() const { return m_folder; }
  bool Intact() const { return zyntest::ReadBytes(Path()) == m_bytes; }

 private:
  std::wstring m_folder;
  std::string m_bytes;
};

TEST(PrefixBoundary, TheHostIsANetworkDriveAndTheDesktopAFolderOfThePrefix) {
  EXPECT_EQ(GetDriveTypeW(L"Z:\\"), static_cast<UINT>(DRIVE_REMOTE));
  const std::wstring desktop = DesktopFolder();
  ASSERT_FALSE(desktop.empty());
  EXPECT_EQ(GetDriveTypeW((desktop.substr(0, 3)).c_str()), static_cast<UINT>(DRIVE_FIXED));
  EXPECT_EQ(GetFileAttributesW(desktop.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
}

// With the settings as they ship (protection level "37" = 2), a threat written to the user's
// Desktop is caught and reported. The program folder holds the switch files of the engine's and
// the driver's test builds, which the shipped builds must not read: protection starts ("SS" 0)
// and the engine finds the threat.
TEST(PrefixBoundary, AThreatOnTheDesktopIsCaughtAtTheDefaultLevelAndTheSwitchFilesAreIgnored) {
  ServiceFolder folder;
  ASSERT_TRUE(zyntest::WriteBytes(folder / L"BDFLTLIB.fail", "StartDriver\r\nStartScanner\r\n"));
  ASSERT_TRUE(zyntest::WriteBytes(folder / L"Plugins\\engine-test.ini", "[Engine]\r\nInitResult=-7\r\n"));
  const std::wstring threat = DesktopFolder() + L"\\zyn-e2e-" + std::to_wstring(GetCurrentProcessId()) + L".com";
  ASSERT_TRUE(folder.StartService());
  const std::wstring out = folder / L"onaccess_client.out";
  const std::wstring steps = L"\"" + out + L"\" on \"detect=" + threat + L"\"";
  EXPECT_EQ(folder.RunAs(L"e2e_onaccess_client.exe", L"Zynvg.exe", steps, kClientMs), 0u);
  const std::wstring lines = zyne2e::ReadUtf8File(out);
  SCOPED_TRACE(std::string(lines.begin(), lines.end()));
  EXPECT_EQ(LinesOf(lines, L"SS "), std::vector<std::wstring>{L"0"});
  const std::wstring report = ReportFor(lines, threat);
  ASSERT_EQ(report.substr(0, report.find(L'|')), L"EICAR-Test-File");
  const std::wstring outcome = report.substr(report.find(L'|') + 1);
  EXPECT_NE(std::find(std::begin(kOutcomes), std::end(kOutcomes), outcome), std::end(kOutcomes)) << outcome.size();
  DeleteFileW(threat.c_str());
  EXPECT_TRUE(folder.StopService());
}

// A full scan whose every threat is then handled, and protection with automatic handling and
// deletion on while a program writes a test threat into the build folder: the canary in the build
// folder is untouched, while the threats inside the prefix are found and handled.
TEST(PrefixBoundary, ACanaryInTheBuildFolderOutlivesAFullScanAndProtection) {
  const Canary canary;
  ASSERT_TRUE(canary.Intact());
  WorkFolder inside(L"zyn_e2e_boundary", true);
  const std::wstring found = inside / L"found.com";
  ASSERT_TRUE(zyntest::WriteBytes(found, enginetest::EicarBytes()));
  ServiceFolder folder;
  folder.SetSetting(10, 0);  // infected files are handled without asking...
  folder.SetSetting(11, 0);  // ...and deleted when they cannot be cleaned
  folder.SetSetting(37, 0);  // every file, wherever it is
  ASSERT_TRUE(folder.StartService());

  const std::wstring scanOut = folder / L"scan_client_full.out";
  ASSERT_EQ(folder.RunAs(L"e2e_scan_client.exe", L"Zynvg.exe", L"\"" + scanOut + L"\" full -", kClientMs), 0u);
  const std::wstring scan = zyne2e::ReadUtf8File(scanOut);
  std::vector<std::wstring> threats;
  for (const std::wstring& line : LinesOf(scan, L"THREAT ")) {
    const size_t pathAt = line.find(L'|') + 1;
    threats.push_back(line.substr(pathAt, line.find(L'|', pathAt) - pathAt));
  }
  EXPECT_NE(std::find(threats.begin(), threats.end(), found), threats.end()) << "the scan walked the prefix";
  for (const std::wstring& path : threats) EXPECT_NE(path.compare(0, 2, L"Z:"), 0) << "the scan reached the host";
  {
    CToKillListWriter writer((folder / L"ToKill.dat").c_str());
    for (const std::wstring& path : threats) writer.Add(path.c_str(), L"EICAR-Test-File");
    ASSERT_TRUE(writer.Finish());
  }
  const std::wstring list =
      L"\"" + (folder / L"scan_client_list.out") + L"\" list \"" + (folder / L"ToKill.dat") + L"\"";
  EXPECT_EQ(folder.RunAs(L"e2e_scan_client.exe", L"Zynvg.exe", list, kClientMs), 0u);
  EXPECT_FALSE(zyntest::Exists(found));

  const std::wstring written = canary.Folder() + L"written.com";
  const std::wstring caught = inside / L"caught.com";
  const std::wstring out = folder / L"onaccess_client.out";
  EXPECT_EQ(folder.RunAs(L"e2e_onaccess_client.exe", L"Zynvg.exe",
                         L"\"" + out + L"\" on \"detect=" + caught + L"\" \"ignore=" + written + L"\"", kClientMs),
            0u);
  const std::wstring lines = zyne2e::ReadUtf8File(out);
  SCOPED_TRACE(std::string(lines.begin(), lines.end()));
  EXPECT_FALSE(ReportFor(lines, caught).empty()) << "protection ran";
  EXPECT_NE(lines.find(L"KEPT 1"), std::wstring::npos) << "the file in the build folder was left alone";
  EXPECT_TRUE(folder.StopService());
  EXPECT_TRUE(canary.Intact());
}

// Opens the router's pipe as a client does: while the service's own host holds the free instance
// (it connects as the service starts), the next one is waited for; a name not made yet is looked
// for again, as nothing signals its creation.
ZynKernelHandle OpenRouterPipe() {
  const wchar_t* const name = L"\\\\.\\pipe\\RPScanner";
  const ULONGLONG deadline = GetTickCount64() + kRouterPipeWaitMs;
  for (;;) {
    ZynKernelHandle pipe(CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    const DWORD error = GetLastError();
    if (pipe || GetTickCount64() > deadline || (error != ERROR_PIPE_BUSY && error != ERROR_FILE_NOT_FOUND))
      return pipe;
    if (!WaitNamedPipeW(name, kRouterPipeWaitMs))
      Sleep(kRouterPipeLookMs);
  }
}

// The service's own pipes as a standard user's main program finds them.
TEST(PrefixBoundary, TheServicesPipesHaveThePrivilegedOwnerAndTheRightsAUserNeeds) {
  ServiceFolder folder;
  ASSERT_TRUE(folder.StartService());
  const ZynKernelHandle router = OpenRouterPipe();
  ASSERT_TRUE(router);
  const std::vector<std::wstring> rights = zyntest::SecurityOf(router.Get());
  ASSERT_EQ(rights.size(), 4u);
  EXPECT_EQ(std::vector<std::wstring>(rights.begin() + 1, rights.end()),
            (std::vector<std::wstring>{L"allow 0x001f01ff S-1-5-18", L"allow 0x001f01ff S-1-5-32-544",
                                       L"allow 0x0012019b S-1-5-11"}));
  EXPECT_TRUE(IsOwnedByPrivilegedAccount(router.Get()));
  EXPECT_TRUE(folder.StopService());
}

}  // namespace
