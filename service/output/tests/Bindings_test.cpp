// The forced-delete binding against the antirk.dll stand-in, the process count and the
// impersonation helper.
#include <gtest/gtest.h>

#include <string>

#include "AntiRkDll.h"
#include "Impersonator.h"
#include "ProcessCount.h"
#include "StagedFolder.h"

namespace {

// Checks the forced delete by its traces: whether the staged file is still there, whether the
// driver flag is set and whether the registry lists the file for the next reboot. PendingRenames
// returns that list and deletes it in the same call, so a second call shows just what was added
// since the first. The list belongs to the whole machine, so these tests must not run side by
// side. The last two tests work on the test's own process and need no staged file.
std::wstring PendingRenames() {
  HKEY key;
  std::wstring value;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                    KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return value;
  DWORD size = 0;
  if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) ==
      ERROR_SUCCESS) {
    value.resize(size / sizeof(wchar_t));
    RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr,
                     reinterpret_cast<BYTE*>(&value[0]), &size);
  }
  RegDeleteValueW(key, L"PendingFileRenameOperations");
  RegCloseKey(key);
  return value;
}

class AntiRkDllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Throws away entries left by an earlier test; otherwise its victim.exe could be taken for
    // this one's.
    PendingRenames();
    path_ = (folder_ / L"victim.exe").c_str();
    HANDLE file = CreateFileW(path_, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
  }
  bool Exists() const { return GetFileAttributesW(path_) != INVALID_FILE_ATTRIBUTES; }
  CString Library() const { return CString(zyntest::BinFolder().c_str()) + L"antirk.dll"; }

  zyntest::StagedFolder folder_;
  CString path_;
};

TEST_F(AntiRkDllTest, DisabledOnWindowsSevenAndLaterAndInSafeMode) {
  struct Case {
    DWORD major, minor;
    int cleanBoot;
    // The rows stand on both sides of each limit: 6.0 against 6.1 for the version, and clean boot
    // 0 against 1 and 2 on systems that would otherwise be enabled.
    BOOL disabled;
  } cases[] = {{5, 1, 0, FALSE}, {5, 2, 0, FALSE}, {6, 0, 0, FALSE}, {6, 1, 0, TRUE},
               {6, 2, 0, TRUE},  {10, 0, 0, TRUE}, {5, 1, 1, TRUE},  {6, 0, 2, TRUE}};
  for (const Case& c : cases)
    EXPECT_EQ(CAntiRkDll::IsDisabledOn(c.major, c.minor, c.cleanBoot), c.disabled)
        << c.major << "." << c.minor << " clean boot " << c.cleanBoot;
}

TEST_F(AntiRkDllTest, AFileTheOrdinaryDeleteRemovesNeverLoadsTheDriver) {
  CAntiRkDll binding(Library(), FALSE);
  binding.KillFile(path_);
  EXPECT_FALSE(Exists());
  EXPECT_FALSE(binding.IsDriverLoaded());
}

TEST_F(AntiRkDllTest, AFileHeldOpenGoesToTheLibrary) {
  // The handle does not share deletion, so DeleteFileW fails and KillFile has to go on to the
  // library.
  HANDLE held = CreateFileW(path_, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  {
    // The inner scope ends the binding, and with it unloads the driver, while the file is still
    // held open.
    CAntiRkDll binding(Library(), FALSE);
    binding.KillFile(path_);
    EXPECT_TRUE(binding.IsDriverLoaded());
  }
  CloseHandle(held);
  EXPECT_NE(PendingRenames().find(L"victim.exe"), std::wstring::npos);  // deleted at the next reboot
}

TEST_F(AntiRkDllTest, PathsWithoutALocalDriveLetterAreNotHandedOver) {
  CAntiRkDll binding(Library(), FALSE);
  // The ordinary delete fails for each of these, so the path check decides: a network path, a
  // drive that is no letter, a text too short for a drive, and an empty one.
  for (const wchar_t* path : {L"\\\\server\\share\\x.exe", L"1:\\x.exe", L"c", L""}) {
    binding.KillFile(path);
    EXPECT_FALSE(binding.IsDriverLoaded()) << path;
  }
}

TEST_F(AntiRkDllTest, DisabledOrMissingLibraryOnlyTriesTheOrdinaryDelete) {
  HANDLE held = CreateFileW(path_, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  {
    CAntiRkDll disabled(Library(), TRUE);
    disabled.KillFile(path_);
    EXPECT_FALSE(disabled.IsDriverLoaded());
    // No file has this name, so the library does not load, its entry points stay null and
    // LoadDriver returns FALSE.
    CAntiRkDll missing(path_ + L".dll", FALSE);
    missing.KillFile(path_);
    EXPECT_FALSE(missing.IsDriverLoaded());
  }
  CloseHandle(held);
  EXPECT_TRUE(Exists());
  EXPECT_EQ(PendingRenames().find(L"victim.exe"), std::wstring::npos);
}

TEST(CountProcessesByName, CountsWithoutRegardToCase) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name = wcsrchr(path, L'\\') + 1;
  // Upper case makes the name differ from the one on disk, so a match shows that case is ignored.
  for (wchar_t& c : name) c = towupper(c);
  // At least 1 for the test itself; another copy of the program may be running at the same time.
  EXPECT_GE(CountProcessesByName(name.c_str()), 1);
  EXPECT_EQ(CountProcessesByName(L"no-such-program.exe"), 0);
  EXPECT_EQ(CountProcessesByName(L""), 0);
}

TEST(CImpersonator, ActsAsTheUserOfAProcessAndReverts) {
  CImpersonator impersonator;
  EXPECT_FALSE(impersonator.ImpersonateProcessUser(0));
  EXPECT_TRUE(impersonator.ImpersonateProcessUser(GetCurrentProcessId()));
  HANDLE token = nullptr;
  // OpenThreadToken succeeds only while the thread carries a token of its own, which is how
  // impersonation shows here and its end after Revert. TRUE has the access checked against the
  // process's account, not the impersonated user's.
  EXPECT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  if (token != nullptr) CloseHandle(token);
  EXPECT_TRUE(impersonator.Revert());
  EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
}

}  // namespace
