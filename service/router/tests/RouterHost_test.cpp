// The router host on the real router pipe, in a program folder of its own: commands from a
// client process staged as Zynvg.exe reach the scanner with bounded, checked bodies, an
// impostor's do not; events go to "RPScanner_Proxy" paced and filtered; a scan stops when the
// proxy has gone for more than 5000 ms.
#include <gtest/gtest.h>
#include <windows.h>

#include <ProtectSettings.h>
#include <RouterClient.h>
#include <StagedFolder.h>
#include <WListApi.h>
#include <afxmt.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RouterHost.h"

namespace {

std::wstring ProgramFolder() { return std::wstring(GetModuleFolder()); }

// A scanner that records the calls it gets, one text each.
class RecordingScanner : public I_RPScanner {
 public:
  // Returns a copy made under the lock, because host threads may still be adding calls while a
  // test compares the list.
  std::vector<std::wstring> Calls() {
    CSingleLock lock(&m_lock, TRUE);
    return m_calls;
  }
  void SetCallback(I_RPScannerCallback* callback) override {
    Record(callback ? L"SetCallback(host)" : L"SetCallback(null)");
  }
  int AddScanPath(const wchar_t* path) override { return Record(L"AddScanPath", path); }
  int LoadScanList(const wchar_t* file) override { return Record(L"LoadScanList", file); }
  int LoadScanList2(const wchar_t* file) override { return Record(L"LoadScanList2", file); }
  // Besides the recorded text, the whole block is copied, so that a test can look at the length
  // and the bytes the host passed on. The inner scope gives the lock back before Record takes it
  // again.
  int AddScanItem(const wchar_t* text, const ScanItemBlock* block) override {
    {
      CSingleLock lock(&m_lock, TRUE);
      lastBlock = *block;
    }
    return Record(L"AddScanItem", text);
  }
  int SetClientPid(DWORD) override { return Record(L"SetClientPid"); }
  int StartScan(int type) override { return Record(L"StartScan", std::to_wstring(type)); }
  // Not recorded, so queries leave no entry in Calls(): the first test asks twice and expects
  // none. Tests set the value to play a scan that runs or has ended.
  DWORD IsScanning() override { return scanning; }
  int Pause() override { return Record(L"Pause"); }
  int Resume() override { return Record(L"Resume"); }
  int Stop() override { return Record(L"Stop"); }
  // Counted instead of recorded, since the host repeats this call while a scan keeps running and
  // the number of repeats depends on timing. The count goes up before the event is set, so a test
  // woken by the event sees at least 1.
  int StopAll() override {
    InterlockedIncrement(&stopAllCalls);
    SetEvent(stopAllEntered.Get());
    return 0;
  }
  // The comma operator records the call and then answers 1.
  DWORD IsIdle() override { return Record(L"IsIdle"), 1; }
  int SkipFile(const wchar_t* path) override { return Record(L"SkipFile", path); }
  int LoadPluginsList(const PluginListBlock* block) override {
    return Record(L"LoadPluginsList", block->fileName);
  }
  int OnSettingsChanged() override { return Record(L"OnSettingsChanged"); }
  int OnUserWhiteListUpdated() override { return Record(L"OnUserWhiteListUpdated"); }
  int ReloadOptions() override { return Record(L"ReloadOptions"); }
  int GetServicePid() override { return 4242; }

  volatile LONG scanning = 0;
  volatile LONG stopAllCalls = 0;
  // An auto-reset event: one successful wait consumes the signal, and several StopAll calls before
  // a wait leave a single signal.
  ZynKernelHandle stopAllEntered{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  ScanItemBlock lastBlock = {};

 private:
  // Builds the text that the tests compare: StartScan with 3 becomes "StartScan(3)", and an empty
  // argument leaves the bare name. The 0 it returns is what most of the methods above hand to the
  // host.
  int Record(const std::wstring& name, const std::wstring& arg = std::wstring()) {
    CSingleLock lock(&m_lock, TRUE);
    m_calls.push_back(arg.empty() ? name : name + L"(" + arg + L")");
    return 0;
  }
  CCriticalSection m_lock;
  std::vector<std::wstring> m_calls;
};

// The main program's end for the events: "RPScanner_Proxy" in this process, recording what it
// gets and answering after an optional delay.
class EventSink {
 public:
  EventSink() {
    RouterCreate(&m_client, kScannerPipe, kScannerProxyName);
    // The handlers are registered before the round trip below, so no event can arrive under the
    // name while its command has no handler. The loop relies on the event commands being
    // consecutive numbers.
    for (uint32_t command = kEvtScanProgress; command <= kEvtScanError; ++command)
      RouterRegisterHandler(m_client, command, OnEvent, this);
    // One round trip, so that the router has taken the name before the test goes on (the
    // client connects again when the router's next pipe instance was not ready yet).
    for (int attempt = 0; attempt < 100; ++attempt) {
      CIOVec reply;
      // Any result but kRouterOk leads to another try after 50 ms, up to 100 tries. The
      // constructor reports no failure when they run out; the test then fails on the events it
      // misses.
      if (RouterSendAndWait(m_client, kScannerHostName, kCmdUnused, nullptr, 0, &reply,
                            nullptr) == kRouterOk)
        break;
      Sleep(50);
    }
  }
  void SetReplyDelay(DWORD milliseconds) { m_delay = milliseconds; }
  ~EventSink() { Close(); }
  // Gives up the client and with it the proxy's name. The pointer is cleared so that the
  // destructor can call this again without harm.
  void Close() {
    if (m_client) RouterDestroy(m_client);
    m_client = nullptr;
  }
  // "command:length" of every event received.
  std::vector<std::string> Events() {
    CSingleLock lock(&m_lock, TRUE);
    return m_events;
  }

 private:
  static int OnEvent(void* context, const RouterMessageHeader* header, const void*,
                     uint32_t length, CIOVec*) {
    auto* self = static_cast<EventSink*>(context);
    // The delay comes before the lock, so Events() is not held up by it. The router's answer waits
    // for this handler to return, so the delay also holds back the reply.
    Sleep(self->m_delay);
    CSingleLock lock(&self->m_lock, TRUE);
    self->m_events.push_back(std::to_string(RouterCommandOf(header->word)) + ":" +
                             std::to_string(length));
    return 0;
  }
  volatile DWORD m_delay = 0;
  CRouterClient* m_client = nullptr;
  CCriticalSection m_lock;
  std::vector<std::string> m_events;
};

// A client process staged under a program name of the folder, its output read through a pipe.
class ClientProcess {
 public:
  // Starts the program with its standard output on a pipe. If the pipe or the process can't be
  // created, m_process stays invalid, the read methods return empty text and the test fails on its
  // comparison.
  ClientProcess(const std::wstring& program, const std::wstring& ops) {
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return;
    m_output.Reset(readEnd);
    // The parent's copy of the write end must go when the constructor returns. While it stayed
    // open, ReadFile would not see the end of the pipe after the client ends, and ReadAll would
    // hang. It has to live until CreateProcessW has run, because the child inherits it.
    ZynKernelHandle childEnd(writeEnd);
    // CreatePipe made both ends inheritable; the child needs just the write end, so the read end
    // is taken out of inheritance before the process starts.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    // The program path is quoted because the folder may contain spaces. The operations go in as
    // they are, so a caller must quote an operation that may hold a space, as the first test does
    // with "list=".
    std::wstring commandLine = L"\"" + ProgramFolder() + program + L"\" " + ops;
    // CreateProcessW may write into the command line it is given, so it gets a modifiable copy
    // with its own terminator.
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process))
      return;
    CloseHandle(process.hThread);
    m_process.Reset(process.hProcess);
  }
  ~ClientProcess() { Kill(); }

  // Everything the client prints until it ends.
  std::string ReadAll() {
    std::string output;
    char chunk[512];
    DWORD read = 0;
    while (m_process.IsValid() && ReadFile(m_output.Get(), chunk, sizeof(chunk), &read, nullptr) &&
           read > 0)
      output.append(chunk, read);
    return output;
  }
  // One printed line, without its end.
  std::string ReadLine() {
    std::string line;
    char c;
    DWORD read = 0;
    // Reads one byte at a time so that nothing after the line end is taken from the pipe; the next
    // ReadLine starts exactly there. It blocks until a line end arrives or the client closes its
    // output.
    while (m_process.IsValid() && ReadFile(m_output.Get(), &c, 1, &read, nullptr) && read == 1 &&
           c != '\n')
      line += c;
    return line;
  }
  void Kill() {
    if (!m_process.IsValid()) return;
    TerminateProcess(m_process.Get(), 1);
    // TerminateProcess returns before the process is gone. The wait makes sure that its pipe
    // connection has ended too before a test goes on to send events to it.
    WaitForSingleObject(m_process.Get(), 10000);
    m_process.Reset(nullptr);
  }

 private:
  ZynKernelHandle m_process;
  ZynKernelHandle m_output;
};

// Runs the client staged under `program` with the operations and answers what it printed.
std::string RunClient(const std::wstring& program, const std::wstring& ops) {
  return ClientProcess(program, ops).ReadAll();
}

// Two lower-case digits for each byte in memory order, high half first: the byte 0xAB gives "ab",
// and a 32-bit 1 gives "01000000".
std::wstring Hex(const void* data, size_t size) {
  static const wchar_t digits[] = L"0123456789abcdef";
  std::wstring hex;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = static_cast<const uint8_t*>(data)[i];
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

// The UTF-16 bytes of the text, with or without the terminator: "a" gives "61000000" with it and
// "6100" without. Leaving it out tests that the host ends a text itself.
std::wstring HexText(const std::wstring& text, bool withNul = true) {
  return Hex(text.c_str(), (text.size() + (withNul ? 1 : 0)) * sizeof(wchar_t));
}

// An operation that sends a command number with a body given in hex, past the client's own checks:
// Raw(7) is "raw=7:", a command with an empty body.
std::wstring Raw(uint32_t command, const std::wstring& hex = std::wstring()) {
  return L"raw=" + std::to_wstring(command) + L":" + hex;
}

// Counts how often the text occurs in this program's log, a UTF-16 file named after the module
// with ".log" added. A log that can't be opened counts as 0. Earlier runs and tests may have left
// entries, so callers compare the counts before and after an action.
int CountLogLines(const wchar_t* text) {
  wchar_t module[MAX_PATH];
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  // Write sharing is needed because the log may be open for writing in this same process.
  HANDLE file = CreateFileW((std::wstring(module) + L".log").c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  std::wstring content(GetFileSize(file, nullptr) / sizeof(wchar_t), L'\0');
  DWORD read = 0;
  ReadFile(file, &content[0], static_cast<DWORD>(content.size() * sizeof(wchar_t)), &read, nullptr);
  CloseHandle(file);
  int count = 0;
  for (size_t at = content.find(text); at != std::wstring::npos; at = content.find(text, at + 1))
    ++count;
  return count;
}

// Each test gets a new host on the real pipe with a recording scanner behind it. The host's clock
// is m_now, so time limits are tested by setting a number instead of waiting.
class RouterHostTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::wstring folder = ProgramFolder();
    // Both names are copies of the same client, so a difference in how the host treats them comes
    // from the program's name alone. FALSE overwrites a copy left by an earlier run.
    CopyFileW((folder + L"rpscanner_client.exe").c_str(), (folder + L"Zynvg.exe").c_str(), FALSE);
    CopyFileW((folder + L"rpscanner_client.exe").c_str(), (folder + L"Impostor.exe").c_str(), FALSE);
  }

  void SetUp() override {
    RouterHostConfig config;
    // The host reads the time through this function whenever it needs it, so a new m_now takes
    // effect at once. It captures the fixture, which must outlive the host.
    config.tickCount = [this] { return static_cast<DWORD>(m_now); };
    m_host.reset(new CRPScannerHost(&m_scanner, config));
  }
  // Ends the host while the scanner and the clock it uses still exist.
  void TearDown() override { m_host.reset(); }

  std::vector<std::wstring> CommandCalls() {
    std::vector<std::wstring> calls = m_scanner.Calls();
    // The host registers its callback when it is made, so the first entry is not a command. The
    // erase needs that entry to be there: on an empty list it would be undefined behaviour.
    calls.erase(calls.begin());  // SetCallback(host)
    return calls;
  }

  static ScanProgressRecord Record(uint32_t kind, int32_t state) {
    ScanProgressRecord record = {};
    record.size = sizeof(record);
    record.kind = kind;
    record.state = state;
    return record;
  }

  volatile LONG m_now = 1000;
  RecordingScanner m_scanner;
  std::unique_ptr<CRPScannerHost> m_host;
};

TEST_F(RouterHostTest, CommandsOfTheMainProgramReachTheScanner) {
  const std::wstring list = ProgramFolder() + L"ToKill.dat";
  const std::string output = RunClient(
      L"Zynvg.exe", L"add=C:\\scan\\a item=C:\\x.exe start=3 pause resume stop scanning idle pid "
                    L"plugins=white.txt \"list=" + list + L"\" \"list2=" + list +
                    L"\" skip=C:\\scan\\a\\f.txt settings wlist reload " + Raw(15) + L" scanning");
  // Command 15 gets an empty reply and reaches no scanner method; the scanning query after it
  // shows that the connection still works.
  EXPECT_EQ("scanning=0\nidle=1\npid=4242\nreply=\nscanning=0\n", output);
  // The order matters as much as the calls: start=3 must give SetClientPid before StartScan(3), so
  // that the scan begins with its user known.
  const std::vector<std::wstring> expected = {
      L"AddScanPath(C:\\scan\\a)", L"AddScanItem(C:\\x.exe)", L"SetClientPid",
      L"StartScan(3)", L"Pause", L"Resume", L"Stop", L"IsIdle",
      // A list is handled for the user of the program that sent it.
      L"LoadPluginsList(white.txt)", L"SetClientPid", L"LoadScanList(" + list + L")", L"SetClientPid",
      L"LoadScanList2(" + list + L")", L"SkipFile(C:\\scan\\a\\f.txt)", L"OnSettingsChanged",
      L"OnUserWhiteListUpdated", L"ReloadOptions"};
  EXPECT_EQ(expected, CommandCalls());
}

TEST_F(RouterHostTest, QueriesAnswerFourLittleEndianBytes) {
  m_scanner.scanning = 0x01020304;
  // The lowest byte comes first: 0x01020304 is sent as 04030201, and the process id 4242, which is
  // 0x1092, as 92100000.
  EXPECT_EQ("reply=04030201\nreply=01000000\nreply=92100000\n",
            RunClient(L"Zynvg.exe", Raw(7) + L" " + Raw(9) + L" " + Raw(19)));
}

TEST_F(RouterHostTest, AnImpostorGetsNoAction) {
  m_scanner.scanning = 2;
  const std::string output =
      RunClient(L"Impostor.exe", L"add=C:\\scan start=1 stop scanning pid settings");
  // The scanner would answer 2 and 4242; the zeros show that the impostor learns neither value.
  // StopAll is checked apart below because it is not in the recorded calls.
  EXPECT_EQ("scanning=0\npid=0\n", output);
  EXPECT_TRUE(CommandCalls().empty());
  EXPECT_EQ(0, m_scanner.stopAllCalls);
}

TEST_F(RouterHostTest, BodiesAreCheckedAndBounded) {
  const std::wstring folder = ProgramFolder();
  PluginListBlock plugins = {};
  plugins.enabled = 1;
  auto pluginsOf = [&](const wchar_t* name) {
    PluginListBlock block = plugins;
    // The block starts zeroed and wcsncpy fills up with zeros, so these short names are
    // terminated.
    wcsncpy(block.fileName, name, 259);
    return Hex(&block, sizeof(block));
  };
  ScanItemBlock item = {};
  // The claimed length is larger than one query record, and the data is filled with 0xAB so that
  // the place where the host cuts it can be seen.
  item.length = 5000;
  std::memset(item.data, 0xAB, sizeof(item.data));
  const std::wstring itemBody = Hex(&item, sizeof(item)) + HexText(L"C:\\q.exe");
  const std::wstring longPath(600, L'p');
  const std::wstring ops[] = {
      // list files other than the program folder's ToKill.dat
      Raw(kCmdLoadScanList, HexText(L"C:\\elsewhere\\ToKill.dat")),
      Raw(kCmdLoadScanList, HexText(folder + L"Other.dat")),
      Raw(kCmdLoadScanList2, HexText(folder + L"sub\\..\\..\\ToKill.dat")),
      // plug-in names that leave the Plugins folder, or none
      Raw(kCmdLoadPluginsList, pluginsOf(L"..\\setting.ini")),
      Raw(kCmdLoadPluginsList, pluginsOf(L"C:x.txt")),
      Raw(kCmdLoadPluginsList, pluginsOf(L"a/b.txt")),
      Raw(kCmdLoadPluginsList, pluginsOf(L"..")),
      Raw(kCmdLoadPluginsList, pluginsOf(L"")),
      // bodies too short for what they carry
      Raw(kCmdAddScanItem, Hex(&item, 100)),
      Raw(kCmdStartScan, L"0100"),
      Raw(kCmdSetClientPid, L"01"),
      // a process id other than the sender's own
      Raw(kCmdSetClientPid, L"04000000"),
      // accepted: the list file named in another letter case, a path without its terminator,
      // an over-long skip path, an item block claiming more than one query record
      Raw(kCmdLoadScanList, HexText(folder + L"tokill.DAT")),
      Raw(kCmdAddScanPath, HexText(L"C:\\unterminated", false)),
      Raw(kCmdSkipFile, HexText(longPath, false)),
      Raw(kCmdAddScanItem, itemBody),
  };
  // The operations travel in one command line, which Windows limits to 32767 characters; large
  // bodies added here count twice over, as hex.
  std::wstring all;
  for (const std::wstring& op : ops) all += op + L" ";
  RunClient(L"Zynvg.exe", all);
  const std::vector<std::wstring> expected = {
      L"SetClientPid", L"LoadScanList(" + folder + L"ToKill.dat)", L"AddScanPath(C:\\unterminated)",
      L"SkipFile(" + longPath.substr(0, 261) + L")", L"AddScanItem(C:\\q.exe)"};
  // Twelve commands are refused and leave no call. The four accepted ones give five, because a
  // list load sets the client's process id first. The scanner gets the list path in the host's
  // spelling, "ToKill.dat", not the client's "tokill.DAT", and the 600-character skip path is cut
  // to 261.
  EXPECT_EQ(expected, CommandCalls());
  EXPECT_EQ(sizeof(WListQueryRecord), m_scanner.lastBlock.length);
  // The last byte inside one query record is still the client's 0xAB and the next one is 0, so the
  // host has cleared what lies beyond the shortened length.
  EXPECT_EQ(0xAB, m_scanner.lastBlock.data[sizeof(WListQueryRecord) - 1]);
  EXPECT_EQ(0, m_scanner.lastBlock.data[sizeof(WListQueryRecord)]);
}

TEST_F(RouterHostTest, ProgressIsPacedAndUnchangedStatesAreNotSent) {
  EventSink sink;
  const ScanProgressRecord file = Record(0, 0), registry = Record(2, 0), threat = Record(0, 3),
                           other = Record(1, 0);
  CloudQueryBlock extra = {};
  struct Step {
    LONG now;
    const ScanProgressRecord* record;
    const CloudQueryBlock* extra;
  };
  // Five of the seven steps are sent. The plain file records at 1099 and 1150 come 99 and 50 ms
  // after a sent one and are dropped; at 1100 and 1200 the 100 ms have passed. The threat and the
  // record of kind 1 go out at 1100 although another record was sent at that same time.
  const Step steps[] = {{1000, &file, nullptr},    {1099, &file, nullptr},
                        {1100, &registry, nullptr}, {1100, &threat, nullptr},
                        {1100, &other, nullptr},   {1150, &file, nullptr},
                        {1200, &file, &extra}};
  for (const Step& step : steps) {
    m_now = step.now;
    m_host->OnScanProgress(step.record, step.extra);
  }
  // Equal states mean that nothing changed, so the first is dropped and just one 17 event is
  // expected.
  const ScanStateChange same = {4, 4}, changed = {2, 4};
  m_host->OnScanState(&same);
  m_host->OnScanState(&changed);
  const std::vector<std::string> expected = {"16:1620", "16:1620", "16:1620", "16:1620",
                                             "16:2648", "17:8"};
  EXPECT_EQ(expected, sink.Events());
}

TEST_F(RouterHostTest, StopAllDropsEventsButErrors) {
  EventSink sink;
  m_scanner.scanning = 1;
  // Sent raw, so that the sink keeps the proxy's name; the reply comes when the loop ends.
  ClientProcess client(L"Zynvg.exe", Raw(kCmdStopAll));
  // The events below must fall inside the host's stop loop, so the test waits until the scanner
  // has been called. The loop goes on as long as scanning is 1.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m_scanner.stopAllEntered.Get(), 10000));
  const ScanProgressRecord threat = Record(0, 3);
  const ScanStateChange change = {2, 4};
  const NetQueryBatchResult batch = {};
  const ScanErrorCode error = 5;
  // Dropped progress and state events return 0 like delivered ones, while dropped file results and
  // item batches return 1. The error is delivered even now.
  EXPECT_EQ(0, m_host->OnScanProgress(&threat, nullptr));
  EXPECT_EQ(0, m_host->OnScanState(&change));
  EXPECT_EQ(1, m_host->OnFileResult(&threat));
  EXPECT_EQ(1, m_host->OnItemsProcessed(&batch));
  EXPECT_EQ(0, m_host->OnScanError(&error));
  m_scanner.scanning = 0;
  EXPECT_EQ("reply=", client.ReadLine());  // the loop has ended, and events flow again
  // At least two calls show that the host asks again while the scan runs, instead of once.
  EXPECT_GE(m_scanner.stopAllCalls, 2);
  m_host->OnFileResult(&threat);
  // The error sent during the loop comes first, then the file result sent after it; the four
  // dropped events are not sent later.
  const std::vector<std::string> expected = {"20:4", "19:1616"};
  EXPECT_EQ(expected, sink.Events());
}

// A delivery fails while a scan runs: the scan stops only when the last answer is more than
// 5000 ms old.
TEST_F(RouterHostTest, ScanStopsWhenTheProxyIsSilentTooLong) {
  struct Case {
    bool answeredBefore;
    LONG elapsed;
    LONG stops;
  };
  // One millisecond past the limit stops the scan, exactly 5000 does not. A proxy that has never
  // answered stops nothing, even after 60000 ms.
  const Case cases[] = {{true, 5001, 1}, {true, 5000, 0}, {false, 60000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elapsed);
    // SetUp builds the new host before it lets go of the old one, so the old one is ended first to
    // keep two hosts off the same pipe. The new host also forgets the last answer of the case
    // before.
    TearDown();
    m_scanner.stopAllCalls = 0;
    m_now = 10000;
    SetUp();
    const ScanErrorCode error = 1;
    {
      // The sink lives in this inner scope so that the proxy is gone again when the delivery below
      // is tried.
      EventSink sink;
      if (c.answeredBefore) {
        ASSERT_EQ(0, m_host->OnScanError(&error));
      }
    }
    m_scanner.scanning = 1;
    m_now = 10000 + c.elapsed;
    const int logged = CountLogLines(L"OnOtherSideQuit");
    // With no proxy left this delivery fails, and the failure is what makes the host compare the
    // time of the last answer with its clock.
    m_host->OnScanError(&error);
    EXPECT_EQ(c.stops, m_scanner.stopAllCalls);
    EXPECT_EQ(logged + c.stops, CountLogLines(L"OnOtherSideQuit"));
    m_scanner.scanning = 0;
  }
}

TEST_F(RouterHostTest, AKilledMainProgramStopsTheScan) {
  ClientProcess client(L"Zynvg.exe", L"scanning hang");
  ASSERT_EQ("scanning=0", client.ReadLine());  // its proxy has joined
  ASSERT_EQ("ready", client.ReadLine());
  const ScanErrorCode error = 1;
  ASSERT_EQ(0, m_host->OnScanError(&error));  // answered by the client's proxy
  m_scanner.scanning = 1;
  client.Kill();
  // The last answer came at 1000, so the clock now stands at 6001, just past the limit.
  m_now += 5001;
  const int logged = CountLogLines(L"OnOtherSideQuit");
  m_host->OnScanError(&error);
  EXPECT_EQ(1, m_scanner.stopAllCalls);
  EXPECT_EQ(logged + 1, CountLogLines(L"OnOtherSideQuit"));
  m_scanner.scanning = 0;
}

TEST_F(RouterHostTest, AReplyThatOnlyTimesOutStopsNothing) {
  EventSink sink;
  m_scanner.scanning = 1;
  const ScanErrorCode error = 1;
  m_now = 10000;
  ASSERT_EQ(0, m_host->OnScanError(&error));  // answered
  // Longer than the host waits for a reply, so the next delivery times out although the proxy is
  // still connected.
  sink.SetReplyDelay(1500);
  // 6000 ms after the last answer, so a failed delivery to a missing proxy would stop the scan
  // here; a timeout must not.
  m_now = 16000;
  EXPECT_EQ(static_cast<int>(kRouterTimeout), m_host->OnScanError(&error));
  Sleep(1000);  // the late reply arrives and counts as answered
  EXPECT_EQ(0, m_scanner.stopAllCalls);
  m_scanner.scanning = 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // A result of 0 or more is the exit code of the run in the staged folder and is passed on. A
  // negative one means that this process is the staged copy and runs the tests itself. The client
  // program must be in the list because SetUpTestSuite copies it from that folder.
  const int staged =
      zyntest::RunInStagedFolder(argc, argv, {L"Router.dll", L"rpscanner_client.exe"});
  if (staged >= 0) return staged;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
