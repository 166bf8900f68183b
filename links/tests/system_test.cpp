// The system functions, in this test's own program folder: version texts of fixture files, the
// machine id with and without Zynverify.dll, registry-item texts and the system-version branch.
#include <gtest/gtest.h>

#include <cwctype>
#include <string>

#include "MonitorCheck.h"
#include "ProtectSettings.h"
#include "SystemFunctions.h"
#include "StagedFolder.h"

namespace {

// Leading "<System>=>" and "HKEY_LOCAL_MACHINE=>" parts are dropped only while something follows
// them, so "<System>=>HKEY_LOCAL_MACHINE" still shows the hive name. The short text then ends at
// the next "=>" and the full text keeps the rest: the first row gives "Run" and "Run=>C:\x.exe". A
// "=>" at the very start does not split, or the short text would be empty.
TEST(CleanRegistryItemTextTest, GivesShortAndFullDisplayTexts) {
  struct Case {
    const wchar_t* item;
    const wchar_t* shortText;
    const wchar_t* fullText;
  };
  const Case cases[] = {
      {L"<System>=>HKEY_LOCAL_MACHINE=>Run=>C:\\x.exe", L"Run", L"Run=>C:\\x.exe"},
      {L"<System>=>HKEY_LOCAL_MACHINE", L"HKEY_LOCAL_MACHINE", L"HKEY_LOCAL_MACHINE"},
      {L"<System>=>C:\\Windows\\a.sys (disk)", L"C:\\Windows\\a.sys", L"C:\\Windows\\a.sys"},
      {L"C:\\plain\\file.exe", L"C:\\plain\\file.exe", L"C:\\plain\\file.exe"},
      {L"C:\\a.exe=>inner.dll", L"C:\\a.exe", L"C:\\a.exe=>inner.dll"},
      {L"=>leading", L"=>leading", L"=>leading"},
      {L"proc [1234] (memory dump)", L"proc", L"proc"},
      // One of each, in the order memory dump, full dump, disk.
      {L"proc [1234] (full dump) (disk)", L"proc [1234] (full dump)", L"proc [1234] (full dump)"},
      {L"[1234] (disk)", L"[1234]", L"[1234]"},
      {L"name (disk) (memory dump)", L"name", L"name"},
      {L"<System>=>boot (full dump)=>sector", L"boot", L"boot=>sector"},
  };
  for (const Case& c : cases) {
    CString shortText, fullText;
    // A failed call ends the test here, since the two texts below would then mean nothing.
    ASSERT_TRUE(CleanRegistryItemText(c.item, shortText, fullText));
    EXPECT_EQ(std::wstring(shortText), c.shortText) << c.item;
    EXPECT_EQ(std::wstring(fullText), c.fullText) << c.item;
  }
  // Filled beforehand, so that a null item which emptied the text would show up as a change.
  CString shortText = L"kept", fullText = L"kept";
  EXPECT_FALSE(CleanRegistryItemText(nullptr, shortText, fullText));
  EXPECT_EQ(std::wstring(shortText), L"kept");
}

// Deletes the copied library after each test, so the test that expects no library passes in
// whatever order the two run. Where nothing was copied the delete merely fails, and its result is
// ignored.
class MachineIdTest : public ::testing::Test {
 protected:
  void TearDown() override { DeleteFileW(GetModuleFolder() + L"Zynverify.dll"); }
};

TEST_F(MachineIdTest, WithoutTheLibraryTheIdIsZeros) {
  // Starts non-empty to prove that the zeros are written and not just left over; a missing library
  // still counts as success.
  CString id = L"something";
  EXPECT_TRUE(GetMachineId(id));
  EXPECT_EQ(std::wstring(id), std::wstring(32, L'0'));
}

TEST_F(MachineIdTest, TheLibraryInTheProgramFolderGivesTheMachinesId) {
  ASSERT_TRUE(CopyFileW((zyntest::BuildBinFolder() + L"Zynverify.dll").c_str(),
                        GetModuleFolder() + L"Zynverify.dll", FALSE));
  CString id;
  EXPECT_TRUE(GetMachineId(id));
  ASSERT_EQ(id.GetLength(), 32);
  // Thirty-two zeros are the fallback, so any other id shows that the library was really used.
  EXPECT_NE(std::wstring(id), std::wstring(32, L'0'));
  for (int i = 0; i < id.GetLength(); ++i)
    EXPECT_TRUE(iswxdigit(id[i]));
  // The id must be stable: a second call has to give the same text.
  CString again;
  GetMachineId(again);
  EXPECT_EQ(std::wstring(again), std::wstring(id));
}

TEST(FileVersionTest, ReadsTheFixedVersionOfSmallResourcesOnly) {
  const std::wstring bin = zyntest::BuildBinFolder();
  CString version = L"unchanged";
  EXPECT_TRUE(GetFileVersionString((bin + L"links_version_small.dll").c_str(), version));
  // The last part is above 32767 on purpose: read as a signed 16-bit number, 40000 would print as
  // -25536.
  EXPECT_EQ(std::wstring(version), L"1.2.3.40000");
  // Set again because the successful call overwrote it; the check at the end then covers all three
  // failing calls at once.
  version = L"unchanged";
  EXPECT_FALSE(GetFileVersionString((bin + L"links_version_large.dll").c_str(), version));
  EXPECT_FALSE(GetFileVersionString(GetSettingIniPath() + L".missing", version));
  WCHAR self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  EXPECT_FALSE(GetFileVersionString(self, version)) << "a program without a version resource";
  EXPECT_EQ(std::wstring(version), L"unchanged");
}

TEST(SystemFunctionsTest, PluginsFolderAndWindowMessages) {
  EXPECT_EQ(std::wstring(GetPluginsFolder()), std::wstring(GetModuleFolder() + L"Plugins"));
  const UINT messages[] = {WM_COPYDATA};
  EXPECT_FALSE(AllowWindowMessages(nullptr, 1, TRUE));
  EXPECT_FALSE(AllowWindowMessages(messages, 0, TRUE));
  EXPECT_TRUE(AllowWindowMessages(messages, 1, TRUE));
  EXPECT_TRUE(AllowWindowMessages(messages, 1, FALSE));
  EXPECT_TRUE(IsInternetConnected()) << "Wine always reports a LAN connection";
}

// What RunElevatedAndWait asks the shell for.
class RecordingSystem : public CMonitorCheckSystem {
 public:
  BOOL Execute(SHELLEXECUTEINFOW* info) override {
    ++calls;
    verb = info->lpVerb ? info->lpVerb : L"<none>";
    file = info->lpFile;
    parameters = info->lpParameters ? info->lpParameters : L"";
    folder = info->lpDirectory ? info->lpDirectory : L"";
    show = info->nShow;
    mask = info->fMask;
    info->hProcess = nullptr;
    return TRUE;
  }
  int calls = 0;
  std::wstring verb, file, parameters, folder;
  int show = 0;
  ULONG mask = 0;
};

const wchar_t kXpProbe[] = L"links_xp_probe.exe";
const wchar_t kAppDefaults[] = L"Software\\Wine\\AppDefaults\\links_xp_probe.exe";

// With no buffer the call returns the size needed including the NUL: 2 for the value "1", and 0
// when the variable is not set.
bool RunningAsXpProbe() { return GetEnvironmentVariableW(L"ZYN_LINKS_EXPECT_XP", nullptr, 0) > 0; }

TEST(SystemVersionTest, NtSixAndLaterElevatesWithRunas) {
  if (RunningAsXpProbe())
    GTEST_SKIP() << "the probe checks the older system";
  EXPECT_TRUE(IsVistaOrLater());
  RecordingSystem system;
  EXPECT_TRUE(CMonitorCheck(system).RunElevatedAndWait(nullptr, L"C:\\x.exe", L"/p", L"C:\\", 0));
  EXPECT_EQ(system.verb, L"runas");
  EXPECT_EQ(system.file, L"C:\\x.exe");
  EXPECT_EQ(system.parameters, L"/p");
  EXPECT_EQ(system.folder, L"C:\\");
  EXPECT_EQ(system.show, SW_SHOWNORMAL);
  // This flag makes the shell hand back a process handle, without which the caller could not wait
  // for the program.
  EXPECT_EQ(system.mask, static_cast<ULONG>(SEE_MASK_NOCLOSEPROCESS));
}

// Runs a copy of this program that Wine reports Windows XP to, with only the test below.
TEST(SystemVersionTest, OlderSystemsRunWithoutAVerb) {
  // The test plays two parts: in the probe process it does the checks and returns here, which also
  // keeps the probe from starting another probe.
  if (RunningAsXpProbe()) {
    EXPECT_FALSE(IsVistaOrLater());
    RecordingSystem system;
    CMonitorCheck(system).RunElevatedAndWait(nullptr, L"C:\\x.exe", L"", L"C:\\", 0);
    EXPECT_EQ(system.verb, L"<none>");
    return;
  }
  WCHAR self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring probe = std::wstring(GetModuleFolder()) + kXpProbe;
  // The copy needs its own file name because the registry key applies to a program by that name;
  // the running test program keeps its normal version.
  ASSERT_TRUE(CopyFileW(self, probe.c_str(), FALSE));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, kAppDefaults, &key), ERROR_SUCCESS);
  const wchar_t xp[] = L"winxp";
  // The size counts the terminating NUL, as REG_SZ data should: six characters, 12 bytes.
  RegSetValueExW(key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(xp), sizeof xp);
  RegCloseKey(key);
  // Set before the start because the child takes over this process's environment as it is at that
  // moment.
  SetEnvironmentVariableW(L"ZYN_LINKS_EXPECT_XP", L"1");
  const DWORD code = zyntest::RunInheriting(
      probe, L"--gtest_filter=SystemVersionTest.OlderSystemsRunWithoutAVerb");
  // Variable, key and copy are removed before the exit code is checked. If the variable stayed
  // set, later version tests in this process would take the probe's branch.
  SetEnvironmentVariableW(L"ZYN_LINKS_EXPECT_XP", nullptr);
  RegDeleteKeyW(HKEY_CURRENT_USER, kAppDefaults);
  DeleteFileW(probe.c_str());
  // The probe's own failures reach this test only through its exit code, which is 0 when its
  // expectations held.
  EXPECT_EQ(code, 0u);
}

TEST(MonitorCheckSeamTest, SafeModeRunsTheServiceProgramOfTheProgramFolder) {
  const CString program = GetModuleFolder() + L"Zynrp.exe";
  RecordingSystem system;
  EXPECT_FALSE(CMonitorCheck(system).RunSafeMode()) << "no Zynrp.exe here yet";
  EXPECT_EQ(system.calls, 0);
  // An empty file is enough, as the recording system never runs it. CREATE_NEW fails if the file
  // already exists, which would contradict the check above.
  HANDLE file = CreateFileW(program, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_TRUE(CMonitorCheck(system).RunSafeMode());
  DeleteFileW(program);
  EXPECT_EQ(system.calls, 1);
  EXPECT_EQ(system.file, std::wstring(program));
  EXPECT_EQ(system.parameters, L"/safemode");
  EXPECT_EQ(system.folder, std::wstring(GetModuleFolder()));
}

// Rights and safe mode as a standard user or a safe-mode boot would see them.
class LimitedSystem : public CMonitorCheckSystem {
 public:
  // Notes whether the last request had exactly this root, path and access right, then refuses it,
  // which IsAdmin must take as not being an administrator. The key handle is left unset.
  LONG OpenRegistryKey(HKEY root, LPCWSTR path, REGSAM access, HKEY* key) override {
    opened = root == HKEY_LOCAL_MACHINE &&
             std::wstring(path) == L"SYSTEM\\CurrentControlSet\\Control\\Session Manager" &&
             access == KEY_SET_VALUE;
    return ERROR_ACCESS_DENIED;
  }
  // A nonzero SM_CLEANBOOT value means a safe-mode boot; other metrics read as 0.
  int SystemMetric(int index) override { return index == SM_CLEANBOOT ? 1 : 0; }
  BOOL Execute(SHELLEXECUTEINFOW*) override {
    SetLastError(ERROR_CANCELLED);  // the user refused elevation
    return FALSE;
  }
  bool opened = false;
};

TEST(MonitorCheckSeamTest, StandardUserAndSafeModeBranches) {
  LimitedSystem system;
  // Declared after the system it works on, whose recorded state is read again below.
  const CMonitorCheck check(system);
  EXPECT_FALSE(check.IsAdmin());
  EXPECT_TRUE(system.opened) << "asks for write access to the Session Manager key";
  EXPECT_TRUE(check.IsCleanBoot());
  EXPECT_FALSE(check.RunElevatedAndWait(nullptr, L"Zynrp.exe", L"", GetModuleFolder(), 0));
  // Under Wine every user is an administrator and no boot is a safe-mode boot.
  EXPECT_TRUE(CMonitorCheck().IsAdmin());
  // The free function asks the real system, not the limited one above.
  EXPECT_FALSE(IsCleanBoot());
}

}  // namespace
