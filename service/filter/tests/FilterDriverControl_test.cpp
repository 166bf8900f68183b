// The filter-driver control: against a recording library (the order and values of every call,
// the failures), and against BDFLTLIB.DLL with the real INF installer.
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <FlControlProtocol.h>

#include <string>
#include <vector>

#include "ProtectionFlags.h"
#include "FilterDriverControl.h"
#include "StagedFolder.h"
#include "TestFiles.h"

namespace {

// Upper-case digits without a prefix, as the expected lists write ids: 0x200010B becomes
// "200010B". A ULONG needs at most eight digits, so the buffer is large enough.
std::wstring Hex(ULONG value) {
  wchar_t text[16];
  swprintf(text, 16, L"%X", value);
  return text;
}

// Records each call as a line; the statuses to answer are set per test.
class RecordingLib : public IFilterDriverLib {
 public:
  // The driver is always reported as installed, whatever files and keys the test has made;
  // loadedAtQuery stays 0 in these tests, so a start has to load it.
  FLSTATUS QueryDriver(BYTE* installed, BYTE* loaded) override {
    calls.push_back(L"Query");
    *installed = 1;
    *loaded = loadedAtQuery;
    return FL_SUCCESS;
  }
  // One field drives both the loaded flag and the status, so the two cannot contradict each other.
  FLSTATUS StartDriver(BYTE* loaded) override {
    calls.push_back(L"StartDriver");
    *loaded = loadsOnStart;
    return loadsOnStart ? FL_SUCCESS : FL_E_DEVICE_NOT_READY;
  }
  FLSTATUS StopDriver() override {
    calls.push_back(L"StopDriver");
    return FL_SUCCESS;
  }
  FLSTATUS StartScanner(ULONG mode, ULONG threads, ULONG a, ULONG b, ULONG c, ULONG d,
                        ULONG e) override {
    calls.push_back(L"StartScanner " + std::to_wstring(mode) + L"," + std::to_wstring(threads) +
                    L"," + std::to_wstring(a) + L"," + std::to_wstring(b) + L"," +
                    std::to_wstring(c) + L"," + std::to_wstring(d) + L"," + std::to_wstring(e));
    return scannerStatus;
  }
  FLSTATUS StopScanner() override {
    calls.push_back(L"StopScanner");
    return stopScannerStatus;
  }
  FLSTATUS SetOpt(ULONG id, ULONGLONG value) override {
    // The values of callbacks are addresses that change from run to run, so only their ids are
    // recorded: 0x10001003 gives "Callback 10001003", while option 0x2000107 with value 1 gives
    // "Opt 2000107=1".
    if (id >= 0x10000000 && id < 0x20000000) {
      calls.push_back(L"Callback " + Hex(id));
      if (id == kFlCallbackScanFile) scanCallback = static_cast<ULONG_PTR>(value);
    } else {
      calls.push_back(L"Opt " + Hex(id) + L"=" + std::to_wstring(value));
    }
    // The call is recorded before it is refused, so a refused id still shows in the list.
    // Callbacks and options share this check.
    return id == refusedOption ? FL_E_INVALID_PARAMETER : FL_SUCCESS;
  }
  FLSTATUS SetOptVarlen(ULONG id, ULONG length, const void* data) override {
    // The length is in bytes and is divided by the size of a WCHAR. The text is cut by that length
    // and not at a NUL, so a wrong length would show in the recorded line.
    calls.push_back(L"Varlen " + Hex(id) + L"=" +
                    std::wstring(static_cast<const WCHAR*>(data), length / sizeof(WCHAR)));
    return FL_SUCCESS;
  }
  FLSTATUS RegisterBypassPid(ULONG processId) override {
    calls.push_back(L"Bypass " + std::to_wstring(processId));
    return FL_SUCCESS;
  }
  FLSTATUS InvalidateCacheEntryOfFile(const WCHAR* path) override {
    calls.push_back(std::wstring(L"Invalidate ") + path);
    return FL_SUCCESS;
  }

  std::vector<std::wstring> calls;
  BYTE loadedAtQuery = 0;
  BYTE loadsOnStart = 1;
  FLSTATUS scannerStatus = FL_SUCCESS;
  FLSTATUS stopScannerStatus = FL_SUCCESS;
  // The one callback or option id that SetOpt refuses; at 0 the ids used here all pass.
  ULONG refusedOption = 0;
  ULONG_PTR scanCallback = 0;
};

// Keeps debugger texts and process starts for the test to compare. A start fails unless
// runInstaller is set, which sends the installation on to the hive restore without running
// rundll32.
class RecordingSystem : public CFilterDriverSystem {
 public:
  void DebugOutput(LPCWSTR text) override { debug.push_back(text); }
  BOOL StartProcess(LPCWSTR application, LPWSTR commandLine, LPCWSTR folder,
                    PROCESS_INFORMATION* process) override {
    // Application, command line and folder are joined with "|", so one comparison covers all
    // three.
    started.push_back(std::wstring(application) + L"|" + commandLine + L"|" + folder);
    if (!runInstaller) return FALSE;
    return CFilterDriverSystem::StartProcess(application, commandLine, folder, process);
  }

  std::vector<std::wstring> debug;
  std::vector<std::wstring> started;
  bool runInstaller = false;
};

// An on-access callback whose answer shows what it received: 13 when it was given an open file
// handle, 6 when not. RealDriverTest looks for the 13 in the reply from the pipe.
LONG WINAPI AnswerThirteen(ULONG, ULONG, const WCHAR*, HANDLE* file, ULONG_PTR, ULONG_PTR,
                           ULONG_PTR, ULONG_PTR, ULONG) {
  return file != nullptr && *file != nullptr ? 13 : 6;
}


// The default for missing, 0xFFFFFFFF, keeps an absent value apart from a stored 0. It is also
// returned when the stored data is longer than a DWORD.
DWORD ReadDword(const CString& key, LPCWSTR name, DWORD missing = 0xFFFFFFFF) {
  DWORD value = 0, type = 0, bytes = sizeof value;
  return SHGetValueW(HKEY_LOCAL_MACHINE, key, name, &type, &value, &bytes) == ERROR_SUCCESS
             ? value
             : missing;
}

void WriteDword(const CString& key, LPCWSTR name, DWORD value) {
  SHSetValueW(HKEY_LOCAL_MACHINE, key, name, REG_DWORD, &value, sizeof value);
}

// A driver installation of the test's own: a private key and a private "system" folder.
class FilterDriverControlTest : public testing::Test {
 protected:
  // The process id in both key names keeps this run's driver keys apart from those of another
  // process. tdiKey is never created, so an installed driver is recognised by serviceKey alone.
  FilterDriverControlTest() {
    paths_.programFolder = zyntest::BinFolder().c_str();
    paths_.systemFolder = (zyntest::BinFolder() + L"system32").c_str();
    paths_.systemDriverFile = paths_.systemFolder + L"\\drivers\\bdfsfltr.sys";
    const CString pid = std::to_wstring(GetCurrentProcessId()).c_str();
    paths_.serviceKey = L"SOFTWARE\\ZynTest\\bdfsfltr-" + pid;
    paths_.tdiKey = L"SOFTWARE\\ZynTest\\bdftdif-" + pid;
    // CreateDirectoryW makes one level at a time, so the system folder has to come before
    // "drivers".
    CreateDirectoryW(paths_.systemFolder, nullptr);
    CreateDirectoryW(paths_.systemFolder + L"\\drivers", nullptr);
  }
  // Runs after each test, so the driver file, the keys, the start marker and the settings of one
  // test do not reach the next.
  ~FilterDriverControlTest() override {
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ZynTest");
    zyntest::DeleteTree(static_cast<LPCWSTR>(paths_.systemFolder));
    DeleteFileW((zyntest::BinFolder() + L"Zynrp.run").c_str());
    DeleteFileW((zyntest::BinFolder() + L"setting.ini").c_str());
  }

  // Makes the two things that IsDriverInstalled looks for, the driver file and ImagePath. Start is
  // written as 3, so that a later change to 1 can be seen. A failed ASSERT_TRUE leaves only this
  // function, and the calling test goes on.
  void Install() {
    ASSERT_TRUE(CopyFileW(paths_.programFolder + L"bdfsfltr.sys", paths_.systemDriverFile, FALSE));
    const WCHAR image[] = L"system32\\drivers\\bdfsfltr.sys";
    SHSetValueW(HKEY_LOCAL_MACHINE, paths_.serviceKey, L"ImagePath", REG_EXPAND_SZ, image,
                sizeof image);
    WriteDword(paths_.serviceKey, L"Start", SERVICE_DEMAND_START);
  }

  // The control refers to option4_, lib_ and system_, so a test can change them after building it.
  // paths_ is copied: a later change to it would not reach the control.
  CFilterDriverControl Control() {
    return CFilterDriverControl(&AnswerThirteen, option4_, lib_, system_, paths_);
  }

  FilterDriverPaths paths_;
  RecordingLib lib_;
  RecordingSystem system_;
  volatile LONG option4_ = 1;
};

TEST_F(FilterDriverControlTest, StartsTheDriverWithCallbacksScannerAndOptionsInOrder) {
  Install();
  EXPECT_TRUE(Control().StartProtection());
  const std::wstring pid = std::to_wstring(GetCurrentProcessId());
  // The whole list is compared, so an added, missing or moved call fails the test. Option
  // 0x2000107 is expected twice: first as a fixed 0, later as the negation of key "4". Changing
  // option4_ to 0 would turn only the second into 1.
  const std::vector<std::wstring> expected = {
      L"Query", L"StartDriver",
      L"Callback 10001003", L"Callback 10001004", L"Callback 10001001", L"Callback 10001002",
      L"Callback 10001012", L"Callback 10001006", L"Callback 10001007", L"Callback 10001008",
      L"Callback 1000100A", L"Callback 1000100E",
      L"StartScanner 1,20,1,1,23,0,0",
      L"Opt 2000113=1000", L"Opt 2000107=0", L"Opt 2000103=10000", L"Opt 2000700=" + pid,
      L"Bypass " + pid, L"Opt 2000708=" + pid,
      L"Opt 2000702=" + pid, L"Opt 2010101=1", L"Opt 2000005=1",
      L"Opt 2000107=0",  // key "4" is 1: its negation
      L"Opt 2000116=1", L"Opt 2000120=1",
      L"Opt 2000D01=1",
      L"Varlen 2000D05=" + std::wstring(paths_.systemFolder) + L"\\config\\",
      L"Varlen 2000D05=" + zyntest::BinFolder(),
      // The file check at the start: the files are equal, Start goes from 3 to 1.
      L"Opt 2000708=" + pid};
  EXPECT_EQ(lib_.calls, expected);
  // The callback given to the constructor must reach the library unchanged; the call list holds
  // only its id.
  EXPECT_EQ(lib_.scanCallback, reinterpret_cast<ULONG_PTR>(&AnswerThirteen));
  EXPECT_EQ(ReadDword(paths_.serviceKey, L"Start"), DWORD(SERVICE_SYSTEM_START));
  EXPECT_TRUE(system_.debug.empty());
}

TEST_F(FilterDriverControlTest, ReportsFailureWhenTheDriverOrItsScannerDidNotStart) {
  Install();
  {  // The driver does not load: a second try after the Enum key is gone.
    // Creates the Enum key, so that its removal between the two tries can be seen. The 4 bytes are
    // one character and its NUL.
    SHSetValueW(HKEY_LOCAL_MACHINE, paths_.serviceKey + L"\\Enum", L"0", REG_SZ, L"x", 4);
    lib_.loadsOnStart = 0;
    EXPECT_FALSE(Control().StartProtection());
    EXPECT_EQ(std::count(lib_.calls.begin(), lib_.calls.end(), L"StartDriver"), 2);
    // The scanner is not asked to start when the driver did not load, yet both failure messages
    // are expected.
    EXPECT_EQ(std::count(lib_.calls.begin(), lib_.calls.end(), L"StartScanner 1,20,1,1,23,0,0"), 0);
    EXPECT_EQ(system_.debug, (std::vector<std::wstring>{L"StartDriver fail", L"StartScanner fail"}));
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, paths_.serviceKey + L"\\Enum", 0, KEY_READ, &key),
              ERROR_SUCCESS);
  }
  {  // The scanner threads do not start: the marker file says so, and no options are set.
    // A new recorder empties the call list and puts the statuses back to success. system_ is not
    // replaced, so its messages are cleared separately.
    lib_ = RecordingLib();
    system_.debug.clear();
    lib_.scannerStatus = FL_E_START_REFUSED;
    EXPECT_FALSE(Control().StartProtection());
    EXPECT_EQ(system_.debug, (std::vector<std::wstring>{L"StartScanner fail"}));
    WCHAR marker[32] = {};
    GetPrivateProfileStringW(L"driver", L"Start", L"", marker, 32,
                             (zyntest::BinFolder() + L"Zynrp.run").c_str());
    EXPECT_STREQ(marker, L"Scanner");
    // 0x2000113 is the first option of a full start, so its absence shows that the options were
    // not begun.
    EXPECT_EQ(std::count(lib_.calls.begin(), lib_.calls.end(), L"Opt 2000113=1000"), 0);
  }
  {  // A refused callback is a failure too; a refused option is not.
    lib_ = RecordingLib();
    lib_.refusedOption = kFlCallbackScanFile;
    EXPECT_FALSE(Control().StartProtection());
    lib_ = RecordingLib();
    // 0x2000103 comes before 0x2000702 in a full start. Refusing it keeps 0x2000702 from being
    // sent, while the start as a whole still succeeds.
    lib_.refusedOption = 0x2000103;
    EXPECT_TRUE(Control().StartProtection());
    EXPECT_EQ(std::count(lib_.calls.begin(), lib_.calls.end(), L"Opt 2000702=" +
                                                                 std::to_wstring(GetCurrentProcessId())),
              0);
  }
}

TEST_F(FilterDriverControlTest, UserSwitchedStartRestoresTheHiveAndClearsTheKeys) {
  // Install is not called, so the driver is missing when the start begins. With keys "0" and "47"
  // at 1 the start must install it without launching a process, then write both keys back to 0.
  zyntest::WriteBytes(zyntest::BinFolder() + L"setting.ini", "[app]\r\n0=1\r\n47=1\r\n");
  EXPECT_TRUE(Control().StartProtection());
  EXPECT_EQ(g_bUserSwitchedOn, 1);
  EXPECT_TRUE(system_.started.empty());  // no INF installer
  EXPECT_NE(GetFileAttributesW(paths_.systemDriverFile), INVALID_FILE_ATTRIBUTES);
  const std::wstring ini = zyntest::BinFolder() + L"setting.ini";
  // A deleted key would read as -1 and fail, so the keys must still be there.
  EXPECT_EQ(GetPrivateProfileIntW(L"app", L"47", -1, ini.c_str()), 0);
  EXPECT_EQ(GetPrivateProfileIntW(L"app", L"0", -1, ini.c_str()), 0);
}

TEST_F(FilterDriverControlTest, InstallerRunsFromTheSystemFolderOnTheProgramFoldersInf) {
  CFilterDriverControl control = Control();
  EXPECT_TRUE(control.EnsureDriverInstalled(FALSE));  // the installer fails; the hive restore runs
  ASSERT_EQ(system_.started.size(), 1u);
  // The full path selects the rundll32 of the system folder; the command line repeats only its
  // bare name, as the program's first argument. The last part is the working folder.
  EXPECT_EQ(system_.started[0],
            std::wstring(paths_.systemFolder) + L"\\rundll32.exe|rundll32.exe SETUPAPI.DLL,"
            L"InstallHinfSection DefaultInstall 128 " + zyntest::BinFolder() + L"bdfsfltr.inf|" +
            zyntest::BinFolder());
  EXPECT_NE(GetFileAttributesW(paths_.systemDriverFile), INVALID_FILE_ATTRIBUTES);

  // A folder that would push the command past 259 characters is never cut into another path.
  const CString longFolder = L"C:\\" + CString(std::wstring(200, L'x').c_str()) + L"\\";
  // The folder has 3 + 200 + 1 = 204 characters; with the 76 of the fixed text the line would have
  // 280, above the limit of 259.
  EXPECT_TRUE(CMonitorCheckDriver::InstallerCommandLine(longFolder).IsEmpty());
  EXPECT_FALSE(CMonitorCheckDriver::InstallerCommandLine(paths_.programFolder).IsEmpty());
}

TEST_F(FilterDriverControlTest, DriverFileUpdate) {
  // One control goes through three states in turn: no driver file, identical files, and different
  // files. Each step builds on what the one before left.
  CFilterDriverControl control = Control();
  // "SB" with no driver file installed changes nothing.
  EXPECT_FALSE(control.InstallDriverFile(FALSE));
  EXPECT_EQ(GetFileAttributesW(paths_.systemDriverFile), INVALID_FILE_ATTRIBUTES);

  Install();
  // DeleteFlag and Start are set to what the update must change; otherwise the checks below could
  // pass without any work done.
  WriteDword(paths_.serviceKey, L"DeleteFlag", 1);
  WriteDword(paths_.serviceKey, L"Start", SERVICE_SYSTEM_START);
  // Identical files: the flag (0) decides, Start becomes 3 and DeleteFlag goes.
  EXPECT_TRUE(control.InstallDriverFile(FALSE));
  EXPECT_EQ(ReadDword(paths_.serviceKey, L"Start"), DWORD(SERVICE_DEMAND_START));
  EXPECT_EQ(ReadDword(paths_.serviceKey, L"DeleteFlag"), 0xFFFFFFFFu);

  // A newer driver file in the program folder is copied into place; Start becomes 1.
  zyntest::WriteBytes(static_cast<LPCWSTR>(paths_.systemDriverFile), "older driver");
  // The flag is 0 as in the step before, yet Start ends at 1: once a file has been copied, the
  // flag no longer decides.
  EXPECT_TRUE(control.InstallDriverFile(FALSE));
  EXPECT_EQ(ReadDword(paths_.serviceKey, L"Start"), DWORD(SERVICE_SYSTEM_START));
  HANDLE copied = CreateFileW(paths_.systemDriverFile, GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  // Ten bytes are read into eleven zeroed ones, so the text stays terminated. The old content
  // would give "older driv" here.
  char head[11] = {};
  DWORD read = 0;
  ReadFile(copied, head, 10, &read, nullptr);
  CloseHandle(copied);
  EXPECT_STREQ(head, "bdfsfltr p");
}

TEST_F(FilterDriverControlTest, UninstallMarksTheDriverForRemoval) {
  Install();
  WriteDword(paths_.serviceKey, L"Start", SERVICE_SYSTEM_START);
  EXPECT_TRUE(Control().ResetDriverStartValue(FALSE));
  // Start 1 and protection not started in this process: protection is started first.
  EXPECT_EQ(std::count(lib_.calls.begin(), lib_.calls.end(), L"StartDriver"), 1);
  // The start before it records many calls of its own, so only the last two are checked: the
  // options are cleared after protection has started.
  EXPECT_EQ(lib_.calls[lib_.calls.size() - 2], L"Opt 2000501=0");
  EXPECT_EQ(lib_.calls.back(), L"Opt 2000601=0");
  EXPECT_EQ(ReadDword(paths_.serviceKey, L"Start"), DWORD(SERVICE_DEMAND_START));
  EXPECT_EQ(ReadDword(paths_.serviceKey, L"DeleteFlag"), 1u);

  lib_ = RecordingLib();
  // The first half left Start at 3. It goes back to 1 so that the argument TRUE is the only reason
  // for not starting protection, and the list then holds just the two options.
  WriteDword(paths_.serviceKey, L"Start", SERVICE_SYSTEM_START);
  EXPECT_TRUE(Control().ResetDriverStartValue(TRUE));
  EXPECT_EQ(lib_.calls, (std::vector<std::wstring>{L"Opt 2000501=0", L"Opt 2000601=0"}));
}

TEST_F(FilterDriverControlTest, StopAndTheCallsOfTheOnAccessCheck) {
  CFilterDriverControl control = Control();
  // The flag is shared by the whole process. Clearing it first proves that the stop sets it, even
  // when the scanner then refuses to stop.
  InterlockedExchange(&g_bProtectionOff, 0);
  lib_.stopScannerStatus = FL_E_DEVICE_NOT_READY;
  EXPECT_FALSE(control.StopDriverAndScanner());
  EXPECT_EQ(g_bProtectionOff, 1);
  lib_.stopScannerStatus = FL_SUCCESS;
  EXPECT_TRUE(control.StopDriverAndScanner());
  // The control reads key "4" through its reference, so the change counts at the next reload: 0 is
  // sent as 1.
  option4_ = 0;
  EXPECT_TRUE(control.ReloadOption());
  control.SetLevelOptions(2);
  control.SetLevelOptions(1);
  control.FlushDriverCache();
  control.RegisterBypassPid(42);
  control.InvalidateCacheEntryOfFile(L"C:\\a.exe");
  // The first StopScanner has no StopDriver after it: a scanner that did not stop leaves the
  // driver running. Level 2 sends 1 to both level options, and level 1 sends 0.
  EXPECT_EQ(lib_.calls, (std::vector<std::wstring>{
                            L"StopScanner", L"StopScanner", L"StopDriver", L"Opt 2000107=1",
                            L"Opt 2000106=1", L"Opt 200010B=1", L"Opt 2000106=0",
                            L"Opt 200010B=0", L"Opt 2010101=1", L"Bypass 42",
                            L"Invalidate C:\\a.exe"}));
  lib_.refusedOption = 0x2000107;
  EXPECT_FALSE(control.ReloadOption());
}

// The real library and the real installer, on the system's own key and driver folder.
class RealDriverTest : public testing::Test {
 protected:
  // Stops the driver before its key and file are removed, also when an ASSERT ended the test
  // early. BDFLTLIB.fail has to go too, or it would still be there for the next test.
  ~RealDriverTest() override {
    FlStopDriver();
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, paths_.serviceKey);
    DeleteFileW(paths_.systemDriverFile);
    DeleteFileW((zyntest::BinFolder() + L"BDFLTLIB.fail").c_str());
    DeleteFileW((zyntest::BinFolder() + L"Zynrp.run").c_str());
  }
  // These are the system's own paths, so the tests change the real service key and drivers folder
  // and need the rights to do so.
  FilterDriverPaths paths_ = FilterDriverPaths::Default();
  volatile LONG option4_ = 1;
};

TEST_F(RealDriverTest, InstallsFromTheInfStartsAndAnswersThroughTheControlPipe) {
  // Removes what an earlier run may have left, so that the start below has to install the driver.
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, paths_.serviceKey);
  DeleteFileW(paths_.systemDriverFile);
  CFilterDriverControl control(&AnswerThirteen, option4_);
  ASSERT_TRUE(control.StartProtection());
  EXPECT_TRUE(CMonitorCheckDriver(paths_).IsDriverInstalled());
  EXPECT_EQ(ReadDword(paths_.serviceKey, L"Start"), DWORD(SERVICE_SYSTEM_START));

  // Outside the program folder, which the driver never reports.
  const std::wstring file = zyntest::BinFolder() + L"..\\pipe-request-" +
                            std::to_wstring(GetCurrentProcessId()) + L".txt";
  zyntest::WriteBytes(file, "x");
  FlControlReply reply{};
  // This request and the one below differ only in the process id. 4000 reaches the callback, whose
  // 13 shows that it got an open handle; the test's own id, registered for bypass during the
  // start, does not.
  ASSERT_TRUE(FlControlSend(4000, 0, file, reply));
  EXPECT_EQ(reply.disposition, kFlAnswered);
  EXPECT_EQ(reply.result, 13);
  // Thread indexes count from 0, so with 20 threads the highest is 19.
  EXPECT_LT(reply.threadIndex, CFilterDriverControl::kScannerThreads);
  // The service's own accesses are never reported.
  ASSERT_TRUE(FlControlSend(GetCurrentProcessId(), 0, file, reply));
  EXPECT_EQ(reply.disposition, kFlBypassed);
  DeleteFileW(file.c_str());
  EXPECT_TRUE(control.StopDriverAndScanner());
}

TEST_F(RealDriverTest, ReportsFailureWhenTheScannerDoesNotStart) {
  zyntest::WriteBytes(zyntest::BinFolder() + L"BDFLTLIB.fail", "StartScanner");
  CFilterDriverControl control(&AnswerThirteen, option4_);
  EXPECT_FALSE(control.StartProtection());
  // The driver was loaded before its scanner failed; stopping it lets the second case begin from a
  // stopped driver, now with StartDriver as the step to fail.
  FlStopDriver();
  zyntest::WriteBytes(zyntest::BinFolder() + L"BDFLTLIB.fail", "StartDriver");
  EXPECT_FALSE(control.StartProtection());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // A result of 0 or more is the exit code of a finished run and is returned as it is. Only a
  // negative one lets this process run the tests itself. The listed files include the driver, INF
  // and hive that the tests install from the program folder.
  const int staged = zyntest::RunInStagedFolder(
      argc, argv, {L"testbuild\\BDFLTLIB.DLL", L"bdfsfltr.sys", L"bdfsfltr.inf", L"bdfsfltr.reg"});
  if (staged >= 0) return staged;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
