// Registration of the engine's COM servers with the stand-in SCAN.DLL and BDFLTLIB.DLL beside
// this test (its folder is the program folder), and the engine service's display name.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <string>

#include "PeFixture.h"
#include "ZBEngineComRegistrar.h"
#include "ZBProgramPath.h"

using namespace zbtest;

namespace {

// Both keys are relative to HKEY_CLASSES_ROOT. Server and SetServer append InProcServer32 to them,
// while Clear deletes the class key with everything below it.
const wchar_t kFilterClass[] = L"CLSID\\{0128F9B2-8DAB-4E2D-A999-66DD9C4C83B2}";
const wchar_t kScanClass[] = L"CLSID\\{65416821-217D-44BD-9C61-F53398FB1B46}";

// The result has no trailing backslash, so callers put one in front of the file name;
// ZBGetModuleFolder, tested at the end, returns its folder with one.
std::wstring Folder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  return folder.substr(0, folder.rfind(L'\\'));
}

// The registered server of a class, or "(none)".
std::wstring Server(const wchar_t* classKey) {
  wchar_t value[MAX_PATH] = {};
  // One character is held back from the size, so a value that fills the buffer still ends in a
  // zero from the initialiser.
  DWORD size = sizeof value - sizeof(wchar_t);
  const std::wstring key = std::wstring(classKey) + L"\\InProcServer32";
  if (SHGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, nullptr, value, &size) != ERROR_SUCCESS) return L"(none)";
  return value;
}

void SetServer(const wchar_t* classKey, const std::wstring& path) {
  const std::wstring key = std::wstring(classKey) + L"\\InProcServer32";
  // The size of a REG_SZ value is given in bytes and includes the ending zero, hence size() + 1
  // characters times the size of wchar_t.
  SHSetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, path.c_str(),
              static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
}

bool SameFile(const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

// The registry outlives the process, so both classes are cleared before a test as well as after
// it; remains of a run that broke off can't make a missing server look registered.
class EngineComRegistrarTest : public testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  static void Clear() {
    SHDeleteKeyW(HKEY_CLASSES_ROOT, kFilterClass);
    SHDeleteKeyW(HKEY_CLASSES_ROOT, kScanClass);
  }
  const std::wstring m_filter = Folder() + L"\\bdfltlib.dll";
  const std::wstring m_scan = Folder() + L"\\scan.dll";
};

TEST_F(EngineComRegistrarTest, RegistersWhatIsMissing) {
  EngineComRegistrar(TRUE);
  EXPECT_TRUE(SameFile(m_filter, Server(kFilterClass))) << Utf8(Server(kFilterClass));
  EXPECT_TRUE(SameFile(m_scan, Server(kScanClass))) << Utf8(Server(kScanClass));

  // The second half starts with the filter registered elsewhere and the scan class missing. The
  // registrar has to decide for each class separately: keep the first, add the second.
  Clear();
  SetServer(kFilterClass, L"C:\\elsewhere\\bdfltlib.dll");
  EngineComRegistrar(TRUE);
  EXPECT_EQ(L"C:\\elsewhere\\bdfltlib.dll", Server(kFilterClass)) << "another folder's registration stays";
  EXPECT_TRUE(SameFile(m_scan, Server(kScanClass)));
}

TEST_F(EngineComRegistrarTest, UnregistersOnlyOwnServers) {
  EngineComRegistrar(TRUE);
  // Both classes now exist, but this one no longer points into the program folder, so
  // unregistering must take away the filter's class and leave this one.
  SetServer(kScanClass, L"C:\\elsewhere\\scan.dll");
  EngineComRegistrar(FALSE);
  EXPECT_EQ(L"(none)", Server(kFilterClass));
  EXPECT_EQ(L"C:\\elsewhere\\scan.dll", Server(kScanClass));
}

// This test runs outside the fixture and cleans up through its own second call: the unregistration
// has to remove what the first call wrote, which the last check confirms.
TEST(CallDllRegistration, ResultOfTheEntryPoint) {
  const std::wstring folder = Folder();
  EXPECT_TRUE(CallDllRegistration((folder + L"\\SCAN.DLL").c_str(), TRUE));
  EXPECT_TRUE(CallDllRegistration((folder + L"\\SCAN.DLL").c_str(), FALSE));
  EXPECT_FALSE(CallDllRegistration((folder + L"\\libwinpthread-1.dll").c_str(), TRUE)) << "no such export";
  EXPECT_FALSE(CallDllRegistration((folder + L"\\missing.dll").c_str(), TRUE));
  EXPECT_EQ(L"(none)", Server(kScanClass));
}

// The engine's "scan" service gets the product's name and demand start, once.
TEST(EngineComRegistrarService, DisplayName) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(nullptr, manager);
  // The service is never started, so its program need not exist. It begins with automatic start,
  // which makes the change to demand start visible.
  SC_HANDLE service = CreateServiceW(manager, L"scan", L"Vendor Scan Service", SERVICE_ALL_ACCESS,
                                     SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                     L"C:\\vendor\\scan.exe", nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, service) << GetLastError();
  auto config = [&](std::wstring* name) {
    // The structure and the strings it points to share this buffer, so the display name has to be
    // copied out before the lambda returns.
    BYTE buffer[8192];
    DWORD needed = 0;
    auto* c = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer);
    EXPECT_TRUE(QueryServiceConfigW(service, c, sizeof buffer, &needed));
    *name = c->lpDisplayName;
    return c->dwStartType;
  };
  EngineComRegistrar(TRUE);
  std::wstring name;
  EXPECT_EQ(DWORD(SERVICE_DEMAND_START), config(&name));
  EXPECT_EQ(L"Zyn 杀毒全盘扫描辅助服务", name);

  // Automatic start is set again together with a branded name. If the next call touched the
  // service, the start type would fall back to demand start.
  ChangeServiceConfigW(service, SERVICE_NO_CHANGE, SERVICE_AUTO_START, SERVICE_NO_CHANGE, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, L"Zyn already named");
  EngineComRegistrar(TRUE);
  EXPECT_EQ(DWORD(SERVICE_AUTO_START), config(&name)) << "a name with the brand is left alone";
  EXPECT_EQ(L"Zyn already named", name);

  // DeleteService just marks the service; it disappears once the open handles to it are closed.
  DeleteService(service);
  CloseServiceHandle(service);
  CloseServiceHandle(manager);
  // EngineComRegistrar(TRUE) registers the COM classes too, and no fixture clears them after this
  // test.
  SHDeleteKeyW(HKEY_CLASSES_ROOT, kFilterClass);
  SHDeleteKeyW(HKEY_CLASSES_ROOT, kScanClass);
}

TEST(ProgramPath, MainProgramInTheProgramFolder) {
  const std::wstring folder = ZBGetModuleFolder(nullptr);
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(L'\\', folder.back());
  // The trailing backslash is part of the contract: the expected program path below is formed by
  // appending the file name directly.
  EXPECT_TRUE(SameFile(Folder() + L"\\", folder));
  EXPECT_EQ(folder + L"Zynvg.exe", GetMainProgramExePath());
}

}  // namespace
