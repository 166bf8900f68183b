// antirk.dll loaded the way the service binds it: by path, entry points by name.
#include "antirk.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

using LoadDriverFn = int (*)(int, int);
using UnloadDriverFn = int (*)();
using KillFileFn = int (*)(const char*, int, int);

// Each test gets its own two-byte victim file in the temp folder, with the process id in its name
// so that test processes running side by side do not share it.
class AntiRkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(L"antirk.dll");
    ASSERT_NE(module_, nullptr);
    load_ = reinterpret_cast<LoadDriverFn>(GetProcAddress(module_, "LoadFileKillDriver"));
    unload_ = reinterpret_cast<UnloadDriverFn>(GetProcAddress(module_, "UnLoadMyDriver"));
    kill_ = reinterpret_cast<KillFileFn>(GetProcAddress(module_, "KillFile"));
    ASSERT_TRUE(load_ && unload_ && kill_);
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    path_ = std::string(temp) + "antirk_victim_" + std::to_string(GetCurrentProcessId()) + ".exe";
    HANDLE file = CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "MZ", 2, &written, nullptr);
    // Opened with share mode 0, the handle would block the delete under test if it stayed open.
    CloseHandle(file);
  }
  // Runs after a failed SetUp too, so the pointers may still be null. The attributes are reset
  // first because DeleteFileA refuses a read-only file.
  void TearDown() override {
    if (unload_) unload_();
    SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path_.c_str());
    if (module_) FreeLibrary(module_);
  }
  bool Exists() const { return GetFileAttributesA(path_.c_str()) != INVALID_FILE_ATTRIBUTES; }

  HMODULE module_ = nullptr;
  LoadDriverFn load_ = nullptr;
  UnloadDriverFn unload_ = nullptr;
  KillFileFn kill_ = nullptr;
  std::string path_;
};

// Reads the pending-rename list of the session manager (REG_MULTI_SZ).
std::string PendingRenames() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                    KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return {};
  DWORD size = 0;
  std::string value;
  // The first query only asks for the size, the second fills the string. The NULs between the
  // entries stay in it, so a search covers the whole list.
  if (RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) ==
          ERROR_SUCCESS &&
      size > 0) {
    value.resize(size);
    RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE*>(&value[0]),
                     &size);
    value.resize(size);
  }
  RegCloseKey(key);
  return value;
}

void ClearPendingRenames() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                    KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    RegDeleteValueA(key, "PendingFileRenameOperations");
    RegCloseKey(key);
  }
}

// Covers both disarmed states: never armed, and armed then disarmed again.
TEST_F(AntiRkTest, RemovesNothingUntilTheDriverIsLoaded) {
  EXPECT_EQ(kill_(path_.c_str(), 0, 0), ANTIRK_NOTHING_DONE);
  EXPECT_TRUE(Exists());
  load_(1, 0);
  unload_();
  EXPECT_EQ(kill_(path_.c_str(), 0, 0), ANTIRK_NOTHING_DONE);
  EXPECT_TRUE(Exists());
}

TEST_F(AntiRkTest, ClearsProtectiveAttributesAndDeletes) {
  // DeleteFileA fails on a read-only file, so the ANTIRK_DELETED answer shows that KillNow reset
  // the attributes first.
  SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  load_(1, 0);
  EXPECT_EQ(kill_(path_.c_str(), 0, 0), ANTIRK_DELETED);
  EXPECT_FALSE(Exists());
}

TEST_F(AntiRkTest, SchedulesAFileHeldOpenForTheNextReboot) {
  ClearPendingRenames();
  // Leaving out FILE_SHARE_DELETE makes DeleteFileA fail while this handle is open, which sends
  // KillNow on to MoveFileExA.
  HANDLE held = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  load_(1, 0);
  // Scheduling writes under HKEY_LOCAL_MACHINE, so this answer needs administrator rights.
  EXPECT_EQ(kill_(path_.c_str(), 0, 0), ANTIRK_DELETE_AT_REBOOT);
  CloseHandle(held);
  EXPECT_TRUE(Exists());
  const std::string pending = PendingRenames();
  const std::string name = path_.substr(path_.rfind('\\') + 1);
  EXPECT_NE(pending.find(name), std::string::npos);
  // The entry would otherwise stay and act on this path at the next reboot.
  ClearPendingRenames();
}

TEST_F(AntiRkTest, AnswersNothingDoneForWhatIsNoFile) {
  // Armed first, so that the refusals below come from the path checks and not from the disarmed
  // library.
  load_(1, 0);
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string missing = std::string(temp) + "antirk_no_such_file.exe";
  EXPECT_EQ(kill_(missing.c_str(), 0, 0), ANTIRK_NOTHING_DONE);
  EXPECT_EQ(kill_(temp, 0, 0), ANTIRK_NOTHING_DONE);  // a folder stays
  EXPECT_EQ(GetFileAttributesA(temp) & FILE_ATTRIBUTE_DIRECTORY,
            static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  // Empty and null paths are turned away in KillFile, before KillNow asks for any attributes.
  EXPECT_EQ(kill_("", 0, 0), ANTIRK_NOTHING_DONE);
  EXPECT_EQ(kill_(nullptr, 0, 0), ANTIRK_NOTHING_DONE);
}

}  // namespace
