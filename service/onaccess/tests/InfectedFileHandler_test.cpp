// Infected-file handling over the real output object of a staged program folder: the real
// quarantine store (Stowbin stand-in), the forced-delete library (antirk stand-in) and the
// real-time protection day log, with an engine that judges files by their content, and once with
// the real engine stand-in on the EICAR test file.
#include "InfectedFileHandler.h"

#include <RealtimeLog.h>

#include "BDScanner.h"
#include "EngineFixture.h"
#include "FileLinks.h"
#include "OnAccessTestKit.h"

using namespace onaccesstest;

namespace {

// The text's memory as raw bytes, two for each wchar_t on Windows: L"AB" becomes the four bytes 41
// 00 42 00.
std::string Utf16Bytes(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// The record of `path` in today's real-time protection log, byte for byte.
bool LogHoldsRecord(const std::wstring& path, const std::wstring& threat, const std::wstring& outcome) {
  RealtimeLogMap records;
  RealtimeLog::ReadDayFile(RealtimeLog::TodayPath(), records);
  bool parsed = false;
  for (const auto& item : records) {
    const RealtimeLogRecord& record = item.second;
    parsed = parsed || (std::wstring(record.path) == path && std::wstring(record.threat) == threat &&
                        std::wstring(record.outcome) == outcome);
  }
  const std::string raw = zyntest::ReadBytes(std::wstring(RealtimeLog::TodayPath()));
  // Both views must agree: the parser has to return the three fields, and the file has to contain
  // outcome, path and threat directly one after another in UTF-16, with nothing between them.
  return parsed && raw.find(Utf16Bytes(outcome + path + threat)) != std::string::npos;
}

class InfectedFileHandlerTest : public OnAccessFixture {
 protected:
  // Automatic handling is switched on, while deleteInfected keeps its default of 0; tests that
  // expect a file to be deleted set it themselves.
  void SetUp() override {
    OnAccessFixture::SetUp();
    protection->Options().level = 0;
    protection->Options().autoHandle = 1;
  }
  // One synchronous detection (0x4000, or 0x20 when `sync`) and the worker's pass over it.
  Infection Detect(const std::wstring& name, const std::string& content, ULONG flags = 0x4000) {
    const std::wstring path = WriteTestFile(name, content);
    EXPECT_EQ(2, Request(path, flags));
    WorkerPass();
    // The list holds every report since the last Clear, so a test calling this more than once must
    // clear the sender in between. With no report an empty Infection is returned, and the caller's
    // comparisons fail instead of back() being called on an empty vector.
    const std::vector<Infection> reported = sender.Infections();
    EXPECT_EQ(1u, reported.size());
    return reported.empty() ? Infection{} : reported.back();
  }
};

}  // namespace

TEST_F(InfectedFileHandlerTest, AWin32ThreatIsCopiedToTheStoreAndCleaned) {
  const Infection got = Detect(L"w1.exe", "THREAT:Win32.Test CLEANABLE");
  EXPECT_EQ(L"已清除", got.outcome);
  EXPECT_EQ(L"Win32.Test", got.threat);
  EXPECT_EQ("cleaned", zyntest::ReadBytes(got.path));
  const auto stored = QuarantinedAs(got.path);
  ASSERT_EQ(1u, stored.size());  // the copy stays as a backup
  EXPECT_EQ(L"Zyn杀毒", stored[0].first);
  EXPECT_EQ(L"Win32.Test", stored[0].second);
  // Comparing the whole vector also proves that the driver was told once and about no other file.
  EXPECT_EQ(std::vector<std::wstring>{got.path}, driver.invalidated);
  EXPECT_TRUE(LogHoldsRecord(got.path, got.threat, L"已清除"));
  EXPECT_EQ(1, Request(got.path, 0x4000));  // clean now
}

// Each row changes one condition. Only a name starting with exactly "Win32." gets a cleaning
// attempt, so "win32.B" is blocked although its content is cleanable. A copy stays in the store
// only in the row where the file is deleted; the blocked rows must end with 0 copies. The last row
// would be both cleanable and deletable, yet its 0x20 request leaves the file untouched.
TEST_F(InfectedFileHandlerTest, OutcomesFollowTheThreatNameAndTheSettings) {
  const struct {
    const char* name;
    const char* content;
    LONG deleteInfected;
    ULONG flags;
    const wchar_t* outcome;
    bool fileStays;
    size_t stored;
  } cases[] = {
      {"not Win32, deletion off: the copy is taken back", "THREAT:Trojan.A", 0, 0x4000, L"访问被拒绝", true, 0},
      {"lower-case win32. is not disinfected", "THREAT:win32.B CLEANABLE", 0, 0x4000, L"访问被拒绝", true, 0},
      {"Win32. that cannot be cleaned, deletion off", "THREAT:Win32.C", 0, 0x4000, L"访问被拒绝", true, 0},
      {"deletion on", "THREAT:Trojan.D", 1, 0x4000, L"文件已删除", false, 1},
      {"a 0x20 request is never handled", "THREAT:Win32.E CLEANABLE", 1, 0x20, L"访问被拒绝", true, 0},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The options are set after Build, on the protection object the case will use.
    Build(out.get());
    protection->Options().level = 0;
    protection->Options().autoHandle = 1;
    protection->Options().deleteInfected = c.deleteInfected;
    sender.Clear();
    // The running index gives the cases the names o1.exe to o5.exe, so a log record or stored copy
    // of an earlier case cannot satisfy a later one.
    const Infection got = Detect(L"o" + std::to_wstring(++index) + L".exe", c.content, c.flags);
    EXPECT_EQ(c.outcome, got.outcome);
    EXPECT_EQ(c.fileStays, zyntest::Exists(got.path));
    EXPECT_EQ(c.stored, QuarantinedAs(got.path).size());
    EXPECT_TRUE(LogHoldsRecord(got.path, got.threat, c.outcome));
  }
}

TEST_F(InfectedFileHandlerTest, WithoutAutomaticHandlingTheFileIsOnlyBlocked) {
  protection->Options().autoHandle = 0;
  const Infection got = Detect(L"n1.exe", "THREAT:Win32.F CLEANABLE");
  EXPECT_EQ(L"访问被拒绝", got.outcome);
  EXPECT_EQ("THREAT:Win32.F CLEANABLE", zyntest::ReadBytes(got.path));
  EXPECT_TRUE(QuarantinedAs(got.path).empty());
  // Blocking does not settle the file: the next request gets the same answer 2 as a detected file
  // does elsewhere in these tests.
  EXPECT_EQ(2, Request(got.path, 0x4000));
}

TEST_F(InfectedFileHandlerTest, AFileTheStoreCannotTakeIsReportedAsQuarantineFailed) {
  const std::wstring path = WriteTestFile(L"q1.exe", "THREAT:Trojan.G");
  EXPECT_EQ(2, Request(path, 0x4000));
  // Share mode 0 keeps others from opening the file during the worker's pass, so no copy can be
  // made. The lock is taken after the request, since the detection itself has to read the file.
  HANDLE locked = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, locked);
  WorkerPass();
  // Closed before the first ASSERT, which would leave the test at once and keep the file locked.
  CloseHandle(locked);
  ASSERT_EQ(1u, sender.Infections().size());
  EXPECT_EQ(L"隔离失败", sender.Infections()[0].outcome);
  EXPECT_TRUE(zyntest::Exists(path));
  EXPECT_TRUE(LogHoldsRecord(path, L"Trojan.G", L"隔离失败"));
}

TEST_F(InfectedFileHandlerTest, AFileGoneBeforeItsTurnIsDroppedAndAWebWhiteFileReleasedSilently) {
  const std::wstring path = WriteTestFile(L"x1.exe", "THREAT:Trojan.H");
  EXPECT_EQ(2, Request(path, 0x4000));
  DeleteFileW(path.c_str());
  WorkerPass();
  EXPECT_TRUE(sender.Infections().empty());

  // The second half hands a finished item straight to the handler, because the white-list answer
  // has to be chosen by the test. With dwVerdict 1 the state must go from kFileInfected to
  // kFileClean, with neither a report nor a log record.
  InfectedItem item;
  item.path = WriteTestFile(L"x2.exe", "THREAT:Trojan.I").c_str();
  item.threat = L"Trojan.I";
  item.state = std::make_shared<FileStateEntry>();
  item.state->state = kFileInfected;
  item.query = QueryRecordPtr(new WListQueryRecord(), RPOutRelease{out.get()});
  item.query->dwVerdict = 1;  // the web white list knows it
  EXPECT_TRUE(protection->Handler().OnHandleInfectFile(item));
  EXPECT_EQ(kFileClean, item.state->state);
  EXPECT_TRUE(sender.Infections().empty());
  EXPECT_FALSE(LogHoldsRecord(std::wstring(item.path), L"Trojan.I", L"访问被拒绝"));
}

TEST_F(InfectedFileHandlerTest, TheWorkersOwnScanCleansOrDeletesAQueuedFile) {
  protection->Options().deleteInfected = 1;
  const std::wstring cleanable = WriteTestFile(L"y1.exe", "THREAT:Win32.J CLEANABLE");
  const std::wstring deletable = WriteTestFile(L"y2.exe", "THREAT:Trojan.K");
  // With flags 0 the request is answered 13 without a verdict, and the detection is left to the
  // worker's scan of the queue.
  EXPECT_EQ(13, Request(cleanable, 0));
  EXPECT_EQ(13, Request(deletable, 0));
  WorkerPass();
  const std::vector<Infection> reported = sender.Infections();
  ASSERT_EQ(2u, reported.size());
  // The reports come in the order of the requests. The cleaned file's outcome text differs from
  // the one in the first test, because here the file was cleaned in the worker's queued scan and
  // not by handling an earlier detection.
  EXPECT_EQ(L"病毒已清除", reported[0].outcome);
  EXPECT_EQ("cleaned", zyntest::ReadBytes(cleanable));
  EXPECT_EQ(L"文件已删除", reported[1].outcome);
  EXPECT_FALSE(zyntest::Exists(deletable));
  EXPECT_EQ(1u, QuarantinedAs(deletable).size());
  EXPECT_TRUE(LogHoldsRecord(cleanable, L"Win32.J", L"病毒已清除"));
}

// The file's folder replaced by a link between the scan and the handling: the path now leads to
// another (clean) file, which is neither copied nor deleted; the threat, moved away with its
// folder, is left too, and the detection's file stays blocked.
TEST_F(InfectedFileHandlerTest, AFolderReplacedByALinkAfterTheScanLeadsNowhere) {
  // With deletion on, a handler that simply followed the path would delete the user's letter.
  protection->Options().deleteInfected = 1;
  const std::wstring folder = zyntest::BinFolder() + L"files\\swapped";
  const std::wstring path = WriteTestFile(folder + L"\\evil.exe", "THREAT:Trojan.S");
  const std::wstring victim = WriteTestFile(zyntest::BinFolder() + L"files\\victims\\evil.exe", "a letter of the user's");
  EXPECT_EQ(2, Request(path, 0x4000));
  // The order matters: the file is detected at its real place, then its folder is renamed to
  // "swapped.real" and a link takes the old name, so the queued path now opens the victim.
  ASSERT_TRUE(MoveFileW(folder.c_str(), (folder + L".real").c_str()));
  ASSERT_TRUE(zyntest::MakeFolderLink(folder, zyntest::BinFolder() + L"files\\victims"));
  WorkerPass();
  zyntest::RemoveFolderLink(folder);
  ASSERT_EQ(1u, sender.Infections().size());
  EXPECT_EQ(L"访问被拒绝", sender.Infections()[0].outcome);
  EXPECT_EQ("a letter of the user's", zyntest::ReadBytes(victim));
  EXPECT_EQ("THREAT:Trojan.S", zyntest::ReadBytes(folder + L".real\\evil.exe"));
  EXPECT_TRUE(QuarantinedAs(path).empty());
}

// Paths are carried whole: beside a clean file whose path has 259 characters, a threat in a
// folder whose name begins with that file's name is the file acted on, and the clean one is left
// alone; what the report says is what happened on disk.
TEST_F(InfectedFileHandlerTest, APathOf259CharactersAndMoreIsTakenWhole) {
  protection->Options().deleteInfected = 1;
  std::wstring folder = zyntest::BinFolder() + L"files\\long";
  while (folder.size() < 259 - 12 - 40) folder += L"\\a folder with a long name";
  // The last folder name pads the path to an exact length. If folder has 210 characters, 259 - 210
  // - 1 - 11 = 37 letters are added; with the backslash that makes 248, and the 11 characters of
  // "\victim.txt" bring the victim to 259. The loop adds 26 at a time and stops at 207 or more, so
  // at most 232 is reached and the count stays positive.
  folder += L"\\" + std::wstring(259 - folder.size() - 1 - 11, L'f');
  const std::wstring victim = folder + L"\\victim.txt";
  ASSERT_EQ(259u, victim.size());
  ASSERT_TRUE(zyntest::WriteBytes(victim, "clean"));
  // This path has 259 + 10 = 269 characters, and its first 259 are exactly the victim's path: code
  // that cut it to a MAX_PATH buffer would act on the clean file.
  const std::wstring threat = victim + L"Z\\evil.com";
  // The prefix lifts the MAX_PATH limit of the Win32 file calls, without which a path this long
  // could not be created.
  ASSERT_TRUE(zyntest::WriteBytes(L"\\\\?\\" + threat, "THREAT:Trojan.P"));
  // Here 248 + 1 + 140 + 9 = 398 characters, well past the limit.
  const std::wstring deeper = folder + L"\\" + std::wstring(140, L'd') + L"\\evil.com";
  ASSERT_TRUE(zyntest::WriteBytes(L"\\\\?\\" + deeper, "THREAT:Trojan.Q"));
  for (const std::wstring& path : {threat, deeper}) {
    SCOPED_TRACE(path.size());
    sender.Clear();
    EXPECT_EQ(2, Request(path, 0x4000));
    WorkerPass();
    const std::vector<Infection> reported = sender.Infections();
    ASSERT_EQ(1u, reported.size());
    EXPECT_EQ(path, reported[0].path);
    // Whether the deletion succeeds is left open; the test demands that the report says "deleted"
    // exactly when the file is gone.
    const bool gone = !zyntest::Exists(L"\\\\?\\" + path);
    EXPECT_EQ(gone, reported[0].outcome == L"文件已删除") << std::string(reported[0].outcome.begin(), reported[0].outcome.end());
    EXPECT_EQ("clean", zyntest::ReadBytes(victim));
    EXPECT_TRUE(QuarantinedAs(victim).empty());
  }
  zyntest::DeleteTree(zyntest::BinFolder() + L"files\\long");
}

TEST_F(InfectedFileHandlerTest, TheSameFileQueuedTwiceIsHandledOnce) {
  const std::wstring path = WriteTestFile(L"z1.exe", "THREAT:Trojan.L");
  EXPECT_EQ(2, Request(path, 0x4000, 1, 0));
  // With the state back at unknown the second request scans the file anew and queues a second
  // item, instead of being answered from the cache.
  protection->ResetCache();
  EXPECT_EQ(2, Request(path, 0x4000, 1, 3));
  WorkerPass();
  EXPECT_EQ(1u, sender.Infections().size());
}

// The cloud's part: files the local list sends to the cloud wait for the net-query step.
class CloudTest : public InfectedFileHandlerTest {
 protected:
  void SetUp() override {
    // The grandparent's SetUp is called directly, so automatic handling is not switched on as in
    // the parent class: a threat the cloud does not clear ends up blocked and reported, not
    // cleaned.
    OnAccessFixture::SetUp();
    scriptedOut.reset(new CloudScriptedOut(*out));
    scriptedOut->cloud = true;
    // Protection is rebuilt around the scripted output object, which answers the cloud questions
    // as each test chooses.
    Build(scriptedOut.get());
    protection->Options().level = 0;
  }
  std::unique_ptr<CloudScriptedOut> scriptedOut;
};

TEST_F(CloudTest, TheCloudClearsAFileOrLetsItBeHandled) {
  const std::wstring white = WriteTestFile(L"c1.exe", "THREAT:Trojan.M");
  // While the cloud's answer is outstanding the request gets 10, neither the 1 of a clean file nor
  // the 2 of a detected one. The worker's pass then moves the item to the waiting list and wakes
  // the net-query thread once.
  EXPECT_EQ(10, Request(white, 0x4000));
  WorkerPass();
  EXPECT_EQ(1u, protection->Handler().WaitingForCloud());
  EXPECT_EQ(1, host.wakes);
  scriptedOut->netVerdict = 1;
  protection->QueryNet(false);
  // QueryNet itself has already changed the file's state, so this request sees the answer before
  // the worker runs again.
  EXPECT_EQ(1, Request(white, 0x4000));
  WorkerPass();
  EXPECT_TRUE(sender.Infections().empty());

  const std::wstring black = WriteTestFile(L"c2.exe", "THREAT:Trojan.N");
  EXPECT_EQ(10, Request(black, 0x4000));
  WorkerPass();
  scriptedOut->netVerdict = 0;
  protection->QueryNet(false);
  EXPECT_EQ(2, Request(black, 0x4000));
  WorkerPass();
  // The sender was never cleared, so a count of 1 also shows that the first file was not reported.
  ASSERT_EQ(1u, sender.Infections().size());
  EXPECT_EQ(black, sender.Infections()[0].path);
}

TEST_F(CloudTest, AFailedCloudQueryLeavesTheDetectionToBeHandled) {
  const std::wstring path = WriteTestFile(L"c3.exe", "THREAT:Trojan.O");
  EXPECT_EQ(10, Request(path, 0x4000));
  WorkerPass();
  // A failed query counts as no clearance: the request is answered 2, just as after a verdict of
  // 0, and the next pass reports the file as blocked.
  scriptedOut->netOk = false;
  protection->QueryNet(false);
  EXPECT_EQ(2, Request(path, 0x4000));
  WorkerPass();
  ASSERT_EQ(1u, sender.Infections().size());
  EXPECT_EQ(L"访问被拒绝", sender.Infections()[0].outcome);
  WorkerPass();  // not sent to the cloud again
  // The item remembers that the cloud was asked, so a further pass neither repeats the query nor
  // puts it back on the waiting list.
  EXPECT_EQ(1, scriptedOut->netQueries);
  EXPECT_EQ(0u, protection->Handler().WaitingForCloud());
}

// The real engine stand-in on the EICAR test file.
class EicarTest : public InfectedFileHandlerTest {
 protected:
  void SetUp() override {
    WCHAR signatures[MAX_PATH] = {};
    GetEnvironmentVariableW(kSignaturesVariable, signatures, MAX_PATH);
    // The signatures must be in the plugin folder before the adapter is initialized, and the
    // engine pointer must be set before the parent's SetUp, so that the protection set up there
    // uses the adapter. A failed ASSERT here ends SetUp, and the test body is then not run.
    ASSERT_TRUE(CopyFileW(signatures, (engineFolder.Plugins() + L"zyn.ndb").c_str(), FALSE));
    ASSERT_EQ(0, adapter.Initialize());
    engine = &adapter;
    InfectedFileHandlerTest::SetUp();
  }
  void TearDown() override {
    // The parent goes first: scan contexts destroy their engine instances through the adapter, so
    // it may be shut down only afterwards.
    InfectedFileHandlerTest::TearDown();
    adapter.Uninitialize();
  }
  // Declared before the adapter, whose constructor takes this folder's path; members are built in
  // the order of declaration.
  enginetest::EngineFolder engineFolder;
  CBDScanner adapter{L"", engineFolder.Path().c_str()};
};

TEST_F(EicarTest, TheEicarFileIsQuarantinedDeletedLoggedAndReported) {
  protection->Options().deleteInfected = 1;
  const Infection got = Detect(L"eicar.com", enginetest::EicarBytes());
  // The name does not begin with "Win32.", so no cleaning is tried; with deletion on the file is
  // copied to the store and removed, as in the table's "deletion on" row.
  EXPECT_EQ(L"EICAR-Test-File", got.threat);
  EXPECT_EQ(L"文件已删除", got.outcome);
  EXPECT_FALSE(zyntest::Exists(got.path));
  EXPECT_EQ(1u, QuarantinedAs(got.path).size());
  EXPECT_TRUE(LogHoldsRecord(got.path, got.threat, got.outcome));
}

int wmain(int argc, wchar_t** argv) { return RunStagedTests(argc, argv); }
