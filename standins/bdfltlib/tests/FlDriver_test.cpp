// BDFLTLIB.DLL through its exports, in a program folder of its own: the driver's start and its
// test switch, the control pipe, bypassed processes, the scanner threads and watch mode.
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "FlApi.h"
#include "FlControlProtocol.h"
#include "FlTestDriver.h"
#include "StagedFolder.h"
#include "TestFolder.h"
#include "TestFiles.h"
#include "ZynHandle.h"

namespace {

using fltest::Call;
using fltest::Recorder;

// The length is given in bytes, without the closing null: a folder of 10 characters is passed as
// 20.
void SetExcludedFolder(const std::wstring& folder) {
  ASSERT_EQ(FlSetOptVarlen(kFlOptionExcludedFolder, 0,
                           static_cast<ULONG>(folder.size() * sizeof(WCHAR)), folder.c_str()),
            FL_SUCCESS);
}

// Each test gets a temporary folder, a driver file in it and a registry key that names this file,
// so the driver counts as installed. SetUp sets the callback and clears the excluded folders anew,
// so that no test depends on what an earlier one left in the DLL.
class FlDriverTest : public testing::Test {
 protected:
  // The comma expression writes the driver file before the key that names it is made. Members are
  // initialised in the order of their declaration, so files_, driverFile_ and key_ must keep that
  // order: each of the last two uses the one before it.
  FlDriverTest()
      : files_(TempFolder(L"fltest")), driverFile_(files_ + L"\\bdfsfltr.sys"),
        key_((zyntest::WriteBytes(driverFile_, "placeholder"), driverFile_)) {}

  void SetUp() override {
    Recorder::Get().Reset();
    ASSERT_EQ(FlSetOpt(kFlCallbackScanFile, 0,
                       reinterpret_cast<ULONG_PTR>(&Recorder::Callback)),
              FL_SUCCESS);
    ASSERT_EQ(FlSetOpt(kFlOptionClearExcludedFolders, 0, 1), FL_SUCCESS);
  }

  // The driver stops before the recorder is emptied, so that no late call is left over for the
  // next test. The switch file goes too, or it would refuse the starts of later tests.
  void TearDown() override {
    FlStopDriver();  // no call is in progress afterwards
    Recorder::Get().Reset();
    DeleteFileW((zyntest::BinFolder() + L"BDFLTLIB.fail").c_str());
  }

  void StartScanner(ULONG threads = 2) {
    BYTE loaded = 0;
    ASSERT_EQ(FlStartDriver(0, &loaded), FL_SUCCESS);
    ASSERT_EQ(loaded, 1);
    ASSERT_EQ(FlStartScanner2(1, threads, 1, 1, 23, 0, 0), FL_SUCCESS);
  }

  FlControlReply Send(ULONG pid, ULONG flags, const std::wstring& path) {
    FlControlReply reply{};
    EXPECT_TRUE(FlControlSend(pid, flags, path, reply)) << GetLastError();
    return reply;
  }

  const std::wstring files_;
  const std::wstring driverFile_;
  fltest::DriverKey key_;
};

TEST_F(FlDriverTest, LoadsOnlyAnInstalledEnabledDriver) {
  // Both outputs start with the opposite of the expected value, so a query that wrote nothing
  // would fail the test.
  BYTE installed = 0, loaded = 1;
  ASSERT_EQ(FlQueryDriver(&installed, &loaded), FL_SUCCESS);
  EXPECT_EQ(installed, 1);
  EXPECT_EQ(loaded, 0);
  // The scanner needs the loaded driver.
  EXPECT_LT(FlStartScanner2(1, 2, 1, 1, 23, 0, 0), 0);
  ASSERT_EQ(FlStartDriver(0, &loaded), FL_SUCCESS);
  ASSERT_EQ(FlQueryDriver(&installed, &loaded), FL_SUCCESS);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(FlStopDriver(), FL_SUCCESS);

  { fltest::DriverKey disabled(driverFile_, SERVICE_DISABLED);
    // The inner key overwrites the values of key_ under the same service name, and its end deletes
    // the whole key; the next block creates it again. loaded is still 1 from the query above, so
    // the 0 must come from the failed start.
    EXPECT_EQ(FlStartDriver(0, &loaded), FL_E_DEVICE_NOT_READY);
    EXPECT_EQ(loaded, 0); }
  { fltest::DriverKey missingFile(files_ + L"\\missing.sys");
    EXPECT_EQ(FlStartDriver(0, &loaded), FL_E_NO_SUCH_DEVICE);
    ASSERT_EQ(FlQueryDriver(&installed, &loaded), FL_SUCCESS);
    EXPECT_EQ(installed, 0); }
  EXPECT_EQ(FlQueryDriver(nullptr, &loaded), FL_E_INVALID_PARAMETER);
}

TEST_F(FlDriverTest, ScannerNeedsACallbackAndAThreadCountInRange) {
  BYTE loaded = 0;
  ASSERT_EQ(FlStartDriver(0, &loaded), FL_SUCCESS);
  // These two are refused for their count alone, since the callback is still set here. The next
  // refusal, with a valid count of 2, comes from the missing callback alone.
  EXPECT_EQ(FlStartScanner2(1, 0, 1, 1, 23, 0, 0), FL_E_INVALID_PARAMETER);
  EXPECT_EQ(FlStartScanner2(1, 65, 1, 1, 23, 0, 0), FL_E_INVALID_PARAMETER);
  ASSERT_EQ(FlSetOpt(kFlCallbackScanFile, 0, 0), FL_SUCCESS);
  EXPECT_EQ(FlStartScanner2(1, 2, 1, 1, 23, 0, 0), FL_E_INVALID_PARAMETER);
  ASSERT_EQ(FlSetOpt(kFlCallbackScanFile, 0, reinterpret_cast<ULONG_PTR>(&Recorder::Callback)),
            FL_SUCCESS);
  EXPECT_EQ(FlStartScanner2(1, 2, 1, 1, 23, 0, 0), FL_SUCCESS);
  EXPECT_EQ(FlStartScanner2(1, 2, 1, 1, 23, 0, 0), FL_E_ALREADY_STARTED);
  EXPECT_EQ(FlStopScanner(), FL_SUCCESS);
  EXPECT_LT(FlStopScanner(), 0);
}

TEST_F(FlDriverTest, TestSwitchRefusesTheStartItNames) {
  BYTE loaded = 1;
  // The text of the file names the call to refuse. Writing the file again replaces that name, so
  // the second part starts the driver normally and is refused only at the scanner.
  zyntest::WriteBytes(zyntest::BinFolder() + L"BDFLTLIB.fail", "StartDriver\r\n");
  EXPECT_EQ(FlStartDriver(0, &loaded), FL_E_START_REFUSED);
  EXPECT_EQ(loaded, 0);

  zyntest::WriteBytes(zyntest::BinFolder() + L"BDFLTLIB.fail", "StartScanner\r\n");
  ASSERT_EQ(FlStartDriver(0, &loaded), FL_SUCCESS);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(FlStartScanner2(1, 20, 1, 1, 23, 0, 0), FL_E_START_REFUSED);
  FlControlReply reply{};
  EXPECT_FALSE(FlControlSend(1, 0, driverFile_, reply, 200));
}

TEST_F(FlDriverTest, ControlPipeReportsTheRequestAndReturnsTheAnswer) {
  StartScanner();
  const std::wstring file = files_ + L"\\request.txt";
  zyntest::WriteBytes(file, "request content");
  Recorder::Get().Reset(13);

  const FlControlReply reply = Send(4321, kFlRequestWritten | kFlRequestMessenger, file);
  EXPECT_EQ(reply.disposition, kFlAnswered);
  EXPECT_EQ(reply.result, 13);
  EXPECT_EQ(reply.fileOpened, 1u);
  // No wait is needed: the recorder stores a call before it returns, and the reply carries the
  // callback's answer, so it can only come later.
  const std::vector<Call> calls = Recorder::Get().Calls(4321);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].path, file);
  EXPECT_EQ(calls[0].flags, ULONG(kFlRequestWritten | kFlRequestMessenger));
  EXPECT_EQ(calls[0].threadIndex, reply.threadIndex);
  EXPECT_TRUE(calls[0].hadHandle);
  EXPECT_EQ(calls[0].content, "request content");

  // A file that cannot be opened still reaches the callback, without a handle.
  const FlControlReply missing = Send(4321, kFlRequestForced, files_ + L"\\missing.txt");
  EXPECT_EQ(missing.disposition, kFlAnswered);
  EXPECT_EQ(missing.fileOpened, 0u);
  Call call;
  ASSERT_TRUE(Recorder::Get().WaitFor(L"\\missing.txt", call, 0));
  EXPECT_FALSE(call.hadHandle);
}

TEST_F(FlDriverTest, ControlPipeRefusesMalformedRequests) {
  StartScanner();
  HANDLE pipe = CreateFileW(FL_CONTROL_PIPE_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
  // The header claims a longer path than the message holds.
  const FlControlRequest head{kFlControlMagic, 1, 0, 40};
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(pipe, &head, sizeof head, &done, nullptr));
  FlControlReply reply{};
  ASSERT_TRUE(ReadFile(pipe, &reply, sizeof reply, &done, nullptr));
  CloseHandle(pipe);
  EXPECT_EQ(reply.disposition, kFlBadRequest);
  EXPECT_TRUE(Recorder::Get().Calls(1).empty());
}

// A requester that keeps its end after the reply holds only the thread that answered it: the
// other threads go on serving, and a stop ends the wait.
TEST_F(FlDriverTest, ARequesterHoldingItsEndHoldsOnlyItsThread) {
  StartScanner(2);
  const std::wstring file = files_ + L"\\held.txt";
  zyntest::WriteBytes(file, "x");
  ZynKernelHandle pipe(CreateFileW(FL_CONTROL_PIPE_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(pipe) << GetLastError();
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(pipe.Get(), &mode, nullptr, nullptr);
  const FlControlRequest head{kFlControlMagic, 5, 0, static_cast<ULONG>(file.size())};
  // Header and path go out in one write, because a request is one message on the pipe. The header
  // counts the path in characters, the append below counts it in bytes.
  std::string message(reinterpret_cast<const char*>(&head), sizeof head);
  message.append(reinterpret_cast<const char*>(file.data()), file.size() * sizeof(WCHAR));
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(pipe.Get(), message.data(), static_cast<DWORD>(message.size()), &done, nullptr));
  FlControlReply reply{};
  ASSERT_TRUE(ReadFile(pipe.Get(), &reply, sizeof reply, &done, nullptr));
  EXPECT_EQ(reply.disposition, kFlAnswered);

  // One of the two threads is held, so the other has to answer all three in turn.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Send(6, 0, file).disposition, kFlAnswered);
  EXPECT_EQ(Recorder::Get().Calls(6).size(), 3u);
  ASSERT_EQ(FlStopScanner(), FL_SUCCESS);
  EXPECT_FALSE(ReadFile(pipe.Get(), &reply, sizeof reply, &done, nullptr)) << "let go by the stop";
}

TEST_F(FlDriverTest, ControlPipeIsForAdministratorsAndTheSystemOnly) {
  StartScanner();
  HANDLE pipe = CreateFileW(FL_CONTROL_PIPE_NAME, READ_CONTROL, 0, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  // dacl points into descriptor, so freeing descriptor releases both.
  ASSERT_EQ(GetSecurityInfo(pipe, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &dacl, nullptr, &descriptor),
            ERROR_SUCCESS);
  CloseHandle(pipe);
  LPWSTR text = nullptr;
  ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(
      descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr));
  // P keeps inherited entries out. The two entries give full access to the administrators (BA) and
  // the system (SY); whoever is in neither gets none.
  EXPECT_STREQ(text, L"D:P(A;;GA;;;BA)(A;;GA;;;SY)");
  LocalFree(text);
  LocalFree(descriptor);
}

TEST_F(FlDriverTest, BypassedProcessesAreNeverReported) {
  StartScanner();
  const std::wstring file = files_ + L"\\bypassed.txt";
  zyntest::WriteBytes(file, "x");
  ASSERT_EQ(FlRegisterBypassPid(777), FL_SUCCESS);
  EXPECT_EQ(Send(777, kFlRequestForced, file).disposition, kFlBypassed);
  EXPECT_EQ(Send(778, kFlRequestForced, file).disposition, kFlAnswered);
  EXPECT_TRUE(Recorder::Get().Calls(777).empty());
  EXPECT_EQ(Recorder::Get().Calls(778).size(), 1u);
  // Withdrawn when the process ended: a new process with the same id is reported.
  ASSERT_EQ(FlUnregisterBypassPid(777), FL_SUCCESS);
  EXPECT_EQ(Send(777, kFlRequestForced, file).disposition, kFlAnswered);
}

TEST_F(FlDriverTest, ExcludedFoldersStoreAndProgramFolderAreNotReported) {
  StartScanner();
  const std::wstring excluded = files_ + L"\\excluded";
  SetExcludedFolder(excluded);
  struct Case {
    std::wstring path;
    ULONG disposition;
  } cases[] = {
      {excluded + L"\\a.exe", kFlExcluded},
      {excluded + L"\\deeper\\b.exe", kFlExcluded},
      {files_ + L"\\EXCLUDED\\c.exe", kFlExcluded},  // folders compare without case
      {files_ + L"\\excluded2\\d.exe", kFlAnswered},  // a sibling that merely shares the prefix
      {zyntest::BinFolder() + L"Zynrp.exe", kFlExcluded},
      {excluded + L"\\..\\excluded\\e.exe", kFlExcluded},  // however the path is spelled
      {excluded + L"\\..\\f.exe", kFlAnswered},
      {L"C:\\ZynRec\\item.dat", kFlExcluded},
      {L"C:\\ZynRecords\\item.dat", kFlAnswered},
  };
  // The test creates none of these files, since the path alone decides. Dots are resolved before
  // the comparison: "excluded\..\f.exe" becomes "f.exe" beside the excluded folder and is
  // answered, though its text begins with the excluded path.
  for (const Case& c : cases) EXPECT_EQ(Send(1, 0, c.path).disposition, c.disposition) << c.path;

  // Clearing forgets the given folders, not the fixed ones.
  ASSERT_EQ(FlSetOpt(kFlOptionClearExcludedFolders, 0, 1), FL_SUCCESS);
  EXPECT_EQ(Send(1, 0, excluded + L"\\a.exe").disposition, kFlAnswered);
  EXPECT_EQ(Send(1, 0, L"C:\\ZynRec\\item.dat").disposition, kFlExcluded);
}

TEST_F(FlDriverTest, HandleIsReadableDuringTheCallAndClosedAfterIt) {
  StartScanner();
  const std::wstring file = files_ + L"\\handle.txt";
  zyntest::WriteBytes(file, "handle content");
  // Stays -1 if the callback never runs for process 5, which tells that case apart from a file
  // that was not locked (0).
  std::atomic<int> lockedDuringCall{-1};
  Recorder::Get().Reset(1, [&](const Call& call) {
    // Watch mode may report the same file under process id 0, and such calls are passed over. The
    // hook stays set until TearDown, when the captured locals are gone, so it may use them only
    // for the call this test waits for.
    if (call.processId == 5) lockedDuringCall = !fltest::OpensExclusively(file);
  });
  ASSERT_EQ(Send(5, 0, file).disposition, kFlAnswered);
  EXPECT_EQ(lockedDuringCall, 1);
  EXPECT_TRUE(fltest::OpensExclusively(file));
  const std::vector<Call> calls = Recorder::Get().Calls(5);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].content, "handle content");
}

TEST_F(FlDriverTest, RunsTheRequestedNumberOfScannerThreads) {
  const ULONG threads = 3;
  StartScanner(threads);
  const std::wstring file = files_ + L"\\threads.txt";
  zyntest::WriteBytes(file, "x");
  std::mutex lock;
  std::condition_variable changed;
  int active = 0, most = 0;
  bool release = false;
  // Six clients meet three threads. Each call counts itself in and waits, so active climbs to 3
  // while the other three requests stay unserved; a fourth thread would bring most to 4.
  Recorder::Get().Reset(1, [&](const Call& call) {
    if (call.processId != 9) return;
    std::unique_lock<std::mutex> guard(lock);
    most = std::max(most, ++active);
    changed.notify_all();
    // The wait gives up the lock, which lets the other calls in, and it ends after 20 seconds at
    // the latest, so a failure cannot hang the run.
    changed.wait_for(guard, std::chrono::seconds(20), [&] { return release; });
    --active;
  });
  std::vector<std::thread> clients;
  for (int i = 0; i < 6; ++i) clients.emplace_back([&] { Send(9, 0, file); });
  {
    std::unique_lock<std::mutex> guard(lock);
    EXPECT_TRUE(changed.wait_for(guard, std::chrono::seconds(20),
                                 [&] { return active == static_cast<int>(threads); }));
    release = true;
    changed.notify_all();
  }
  // The lock is released before the joins: the waiting callbacks need it to go on, and the clients
  // return only after their calls are answered.
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(most, static_cast<int>(threads));
  std::set<ULONG> indexes;
  for (const Call& call : Recorder::Get().Calls(9)) indexes.insert(call.threadIndex);
  // Three calls waited at the same time, so three different threads were serving, and each index
  // from 0 to 2 must have turned up.
  EXPECT_EQ(indexes, (std::set<ULONG>{0, 1, 2}));
}

TEST_F(FlDriverTest, WatchModeReportsChangedFilesOutsideTheExcludedFolders) {
  // Folders that exist before the watch is armed, at several depths.
  const std::wstring watched = files_ + L"\\watched";
  CreateDirectoryW(watched.c_str(), nullptr);
  CreateDirectoryW((watched + L"\\old").c_str(), nullptr);
  CreateDirectoryW((watched + L"\\old\\older").c_str(), nullptr);
  const std::wstring excluded = files_ + L"\\excluded";
  CreateDirectoryW(excluded.c_str(), nullptr);
  // Set before the start, because the walk that arms the watches passes over the folders excluded
  // at that time.
  SetExcludedFolder(excluded);
  StartScanner();

  // Files written into excluded places first: later reports prove that they were passed over.
  zyntest::WriteBytes(excluded + L"\\skipped-excluded.txt", "x");
  CreateDirectoryW(L"C:\\ZynRec", nullptr);
  // The store folder is shared between runs; the process id keeps this name apart from files that
  // another run left there.
  const std::wstring storeFile = L"C:\\ZynRec\\skipped-store-" + std::to_wstring(GetCurrentProcessId());
  zyntest::WriteBytes(storeFile, "x");
  zyntest::WriteBytes(zyntest::BinFolder() + L"skipped-program.txt", "x");

  zyntest::WriteBytes(watched + L"\\old\\older\\deep.txt", "deep");
  zyntest::WriteBytes(watched + L"\\top.txt", "top");
  const std::wstring fresh = files_ + L"\\fresh\\sub";
  CreateDirectoryW((files_ + L"\\fresh").c_str(), nullptr);
  // This folder may be created before the watch on its parent is armed. Its file is then found by
  // listing the new folder and not by a change event; either way a report must come.
  CreateDirectoryW(fresh.c_str(), nullptr);
  zyntest::WriteBytes(fresh + L"\\new.txt", "new");

  Call call;
  ASSERT_TRUE(Recorder::Get().WaitFor(L"\\old\\older\\deep.txt", call));
  EXPECT_EQ(call.processId, 0u);
  EXPECT_EQ(call.flags, ULONG(kFlRequestChangedFile));
  EXPECT_TRUE(call.hadHandle);
  ASSERT_TRUE(Recorder::Get().WaitFor(L"\\watched\\top.txt", call));
  ASSERT_TRUE(Recorder::Get().WaitFor(L"\\fresh\\sub\\new.txt", call));
  EXPECT_EQ(call.path, fresh + L"\\new.txt");

  // A second write of a reported file is reported again.
  const size_t before = Recorder::Get().Count(L"\\watched\\top.txt");
  zyntest::WriteBytes(watched + L"\\top.txt", "top again");
  ASSERT_TRUE(Recorder::Get().WaitFor(L"\\watched\\top.txt", call, 15000, before + 1));

  EXPECT_FALSE(Recorder::Get().Seen(L"skipped-excluded.txt"));
  EXPECT_FALSE(Recorder::Get().Seen(storeFile.substr(storeFile.find_last_of(L'\\'))));
  EXPECT_FALSE(Recorder::Get().Seen(L"skipped-program.txt"));
  DeleteFileW(storeFile.c_str());
  DeleteFileW((zyntest::BinFolder() + L"skipped-program.txt").c_str());
}

TEST_F(FlDriverTest, NothingIsReportedOnceTheScannerStopped) {
  StartScanner();
  ASSERT_EQ(FlStopScanner(), FL_SUCCESS);
  zyntest::WriteBytes(files_ + L"\\after-stop.txt", "x");
  FlControlReply reply{};
  // Called directly, since Send would count the failure expected here as an error.
  EXPECT_FALSE(FlControlSend(1, 0, files_ + L"\\after-stop.txt", reply, 200));
  // Starting again arms the watches again; the earlier file was never reported.
  ASSERT_EQ(FlStartScanner2(1, 2, 1, 1, 23, 0, 0), FL_SUCCESS);
  zyntest::WriteBytes(files_ + L"\\after-restart.txt", "x");
  Call call;
  EXPECT_TRUE(Recorder::Get().WaitFor(L"\\after-restart.txt", call));
  EXPECT_FALSE(Recorder::Get().Seen(L"\\after-stop.txt"));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // A result of 0 or more is the exit code to end with; a negative one means that the tests run in
  // this process.
  const int staged = zyntest::RunInStagedFolder(argc, argv, {L"testbuild\\BDFLTLIB.DLL"});
  if (staged >= 0) return staged;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
