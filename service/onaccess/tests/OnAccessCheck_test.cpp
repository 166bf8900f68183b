// The on-access file check over the real output object of a staged program folder (trusted list
// sl.db, white cache, quarantine store, real-time log), with an engine that judges files by
// their content: the skip rules in their order, the file-state cache, the scan contexts and the
// worker's queued scans.
#include "OnAccessCheck.h"

#include <TrustList.h>

#include <functional>
#include <thread>

#include "OnAccessTestKit.h"

using namespace onaccesstest;

namespace {

// The entries replace what an earlier call saved, so {} stands for an empty list. TrustListKindOf
// derives the kind from the text itself, which lets a test pass a path or a bare extension such as
// .exe alike. An output object that is already running is told of the change through
// ReloadUserWList.
void SetTrustedList(std::initializer_list<const wchar_t*> entries) {
  CTrustList list(FALSE);
  for (const wchar_t* entry : entries) list.Add(entry, TrustListKindOf(entry));
  list.Save();
}

// A null module means the running executable. The zeroed buffer turns a failed call into an empty
// string.
std::wstring OwnPath() {
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

class OnAccessCheckTest : public OnAccessFixture {
 public:
  void SetUp() override {
    // Both lines come before the base SetUp, which creates the output object and passes mainExe
    // into the protection's setup; a later change would need another Build.
    SetTrustedList({});
    mainExe = OwnPath().c_str();  // this test program plays the trusted main program
    OnAccessFixture::SetUp();
  }
  void TearDown() override {
    OnAccessFixture::TearDown();
    // The list is saved outside the fixture, so entries left here would reach the next test.
    SetTrustedList({});
  }
  // Lookup makes an entry for a path it does not know, so asking for a state can itself enlarge
  // the cache.
  LONG StateOf(const std::wstring& path) { return protection->Check().Cache().Lookup(path.c_str())->state; }
  OnAccessOptions& Options() { return protection->Options(); }
};

// One row of the rule table: what to change after a fresh Build, the request to send, and the
// answer and scan activity it must cause.
struct RuleCase {
  const char* rule;
  std::function<void(OnAccessCheckTest&)> setup;
  // A file of that name (sub-folder allowed) made in the test folder; "@" + text: the path as it
  // stands, no file behind it (the request gets some handle all the same).
  std::wstring file;
  ULONG flags;
  // In these tests 1 follows a clean scan or an allowing rule, 2 a detection, 6 a missing handle
  // or failed synchronous scan, and 13 a request passed over or only queued.
  LONG expected;
  // Tells an answer of 1 given by a rule from an answer of 1 earned by a scan.
  bool scanned;
  DWORD processId = 1234;
};

// Only a marker: the test loop replaces it with GetCurrentProcessId(), whose value differs from
// run to run.
const DWORD kOwnProcess = 0;  // this test program, the trusted main program

}  // namespace

// A row gets past the rules tested before it, so that the rule it names gives the answer. When the
// order of the rules changes, the rows have to be checked for this again.
TEST_F(OnAccessCheckTest, EachRuleDecidesInItsOrder) {
  auto none = [](OnAccessCheckTest&) {};
  // The level is captured by value because the returned function runs later, in the loop, when the
  // argument is gone.
  auto level = [](LONG value) { return [value](OnAccessCheckTest& t) { t.Options().level = value; }; };
  const std::vector<RuleCase> cases = {
      {"protection off", [](OnAccessCheckTest&) { g_bProtectionOff = 1; }, L"a1.exe", 0x4020, 13, false},
      {"neither first nor third character a backslash", none, L"@rel\\a2.exe", 0x4020, 13, false},
      {"exactly .IE5\\INDEX.DAT is no drive path", none, L"@.IE5\\INDEX.DAT", 0x4020, 13, false},
      {"trusted process", [](OnAccessCheckTest& t) { t.protection->MonitorProcesses(true); }, L"t1.exe", 0x20, 1,
       false, kOwnProcess},
      {".IE5\\INDEX.DAT in any case", none, L"@C:\\u\\.ie5\\Index.Dat", 0x4020, 1, false},
      {"level 1 without 0x4000 or 0x200", none, L"a3.exe", 0, 13, false},
      {"level 1 with 0x200 goes on", none, L"a4.exe", 0x220, 1, true},
      {"level 2 outside the desktop", level(2), L"a5.exe", 0x20, 13, false},
      {"level 2 in Desktop", level(2), L"Desktop\\a6.exe", 0x20, 1, true},
      {"level 2 in a lower-case desktop", level(2), L"desktop\\a7.exe", 0x20, 13, false},
      {"level 2 in 桌面", level(2), L"桌面\\a8.exe", 0x20, 1, true},
      {"level 2 with 0x4000", level(2), L"a9.exe", 0x4000, 1, true},
      {"listed extension in upper case", level(0), L"b1.JS", 0x20, 1, true},
      {"extension not listed", level(0), L"b2.gz", 0x20, 13, false},
      {"no extension at all", level(0), L"b3", 0x20, 13, false},
      {"any extension without the filter",
       [](OnAccessCheckTest& t) {
         t.Options().level = 0;
         t.Options().onlyListedExtensions = 0;
       },
       L"b4.gz", 0x20, 1, true},
      {"0x4000 passes the extension filter", none, L"b5.gz", 0x4000, 1, true},
      {"user white list",
       [](OnAccessCheckTest& t) {
         // Saved first, since the reload can only pick up what is already stored.
         SetTrustedList({L".exe"});
         t.out->ReloadUserWList();
       },
       L"c1.exe", 0x4000, 13, false},
      {"on-demand scan before its files", [](OnAccessCheckTest& t) { t.host.scanning = 1; }, L"c2.exe", 0x4000, 13,
       false},
      {"on-demand scan walking the files", [](OnAccessCheckTest& t) { t.host.scanning = 2; }, L"c2b.exe", 0x4000, 1,
       true},
      {"game mode: queued, no synchronous scan", [](OnAccessCheckTest& t) { t.Options().gameMode = 1; }, L"c3.exe",
       0x4000, 13, false},
      {"synchronous scan of a clean file", none, L"c4.exe", 0x4000, 1, true},
  };
  const std::wstring folder = zyntest::BinFolder() + L"files\\";
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.rule);
    // A new protection brings its own options and cache, so nothing set by the previous row
    // carries over. It has to precede the row's setup, because Build clears g_bProtectionOff and
    // replaces the options the setup writes to.
    Build(out.get());
    // The host belongs to the fixture and survives Build, so its state is put back by hand.
    host.scanning = 0;
    c.setup(*this);
    std::wstring path = c.file[0] == L'@' ? c.file.substr(1) : folder + c.file;
    if (c.file[0] != L'@') {
      CreateDirectoryW(folder.c_str(), nullptr);
      // CreateDirectoryW makes one level at a time, hence the parent first. For a file directly in
      // the folder this second call finds it existing and changes nothing.
      CreateDirectoryW(path.substr(0, path.rfind(L'\\')).c_str(), nullptr);
      WriteTestFile(path, "clean");
    }
    // The engine double counts over all rows, so only the difference tells whether this row
    // scanned.
    const int before = scripted.Scans();
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A null handle would be answered with 6 before the path rules are reached, so rows without a
    // file get a made-up non-null one.
    HANDLE given = file == INVALID_HANDLE_VALUE ? reinterpret_cast<HANDLE>(1) : file;
    const DWORD pid = c.processId == kOwnProcess ? GetCurrentProcessId() : c.processId;
    EXPECT_EQ(c.expected, protection->Check().ScanFileCallback(0, pid, path.c_str(), &given, c.flags));
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    EXPECT_EQ(c.scanned, scripted.Scans() > before);
    g_bProtectionOff = 0;
    SetTrustedList({});
    out->ReloadUserWList();
  }
}

// Combines several faults in one request to show which check comes first: scanner readiness, then
// the path, then the handle.
TEST_F(OnAccessCheckTest, RequestsWithoutAScannerPathHandleOrContextAreAnsweredFirst) {
  const std::wstring path = WriteTestFile(L"d1.exe", "clean");
  HANDLE none = nullptr;
  // Path and handle are both missing; the answer 1 instead of 6 shows that the path is checked
  // first.
  EXPECT_EQ(1, protection->Check().ScanFileCallback(0, 1, nullptr, &none, 0x20));
  EXPECT_EQ(6, protection->Check().ScanFileCallback(0, 1, path.c_str(), &none, 0x20));
  EXPECT_EQ(6, protection->Check().ScanFileCallback(0, 1, path.c_str(), nullptr, 0x20));
  // File and handle are good here, so the 6 comes from the thread number 20 alone.
  EXPECT_EQ(6, Request(path, 0x20, 1, 20));

  OnAccessSetup setup{host, sender, driver, [this] { return engine; }, mainExe, viewerExe, preDefList, stopEvent};
  COnAccessProtection notReady(setup);
  notReady.SetOutput(out.get(), nullptr);
  g_nScannerState = 1;  // the engine is not up yet
  notReady.WorkerStep(options);
  HANDLE given = reinterpret_cast<HANDLE>(1);
  // With a ready scanner a null path gives 1; the 13 shows that readiness is asked before the
  // path.
  EXPECT_EQ(13, notReady.Check().ScanFileCallback(0, 1, nullptr, &given, 0x20));
  g_nScannerState = 0;
}

TEST_F(OnAccessCheckTest, TwentyOneContextsGetTheirInstancesOrNoneDecides) {
  // SetUp builds once and destroying an instance does not lower the counter, so this is the number
  // one initialisation creates.
  EXPECT_EQ(21, scripted.Instances());
  ScriptedEngine failing;
  // Instances one to five succeed and the sixth fails; the five already made must not leave a
  // half-ready scanner behind.
  failing.FailInstancesFrom(5);
  engine = &failing;
  protection.reset();
  // Put together by hand because Build asserts that the scanner is ready, which must not happen
  // here.
  OnAccessSetup setup{host, sender, driver, [&] { return engine; }, mainExe, viewerExe, preDefList, stopEvent};
  protection.reset(new COnAccessProtection(setup));
  protection->SetOutput(out.get(), nullptr);
  g_nScannerState = 0;
  protection->WorkerStep(options);
  EXPECT_FALSE(protection->Check().IsScannerReady());
  EXPECT_EQ(4, g_nScannerState);
  EXPECT_EQ(13, Request(WriteTestFile(L"d2.exe", "clean"), 0x20));
  EXPECT_EQ(0, failing.Scans());
  protection.reset();  // its contexts hold instances of this engine
  // The failing engine is a local that is gone before TearDown, so the member must not go on
  // pointing to it.
  engine = &scripted;
}

// With level 0 and no flags a request is only queued: the answer is 13 and the engine is untouched
// until a worker pass. After it the same requests get 1 and 2 with the scan count still at 2.
TEST_F(OnAccessCheckTest, QueuedFilesAreScannedByTheWorkerAndThenAnsweredFromTheCache) {
  Options().level = 0;
  const std::wstring clean = WriteTestFile(L"e1.exe", "clean");
  const std::wstring bad = WriteTestFile(L"e2.exe", "THREAT:Trojan.Q");
  EXPECT_EQ(13, Request(clean, 0));
  EXPECT_EQ(13, Request(clean, 0, 1234, 5));  // being scanned: not queued again
  EXPECT_EQ(13, Request(bad, 0));
  EXPECT_EQ(kFileScanning, StateOf(clean));
  EXPECT_EQ(0, scripted.Scans());
  WorkerPass();
  EXPECT_EQ(2, scripted.Scans());
  EXPECT_EQ(1, Request(clean, 0));
  EXPECT_EQ(2, Request(bad, 0));
  EXPECT_EQ(2, scripted.Scans());
  ASSERT_EQ(1u, sender.Infections().size());  // handled without asking is off
  EXPECT_EQ(L"访问被拒绝", sender.Infections()[0].outcome);
  // Only the infected file is invalidated in the driver; the clean one is not.
  EXPECT_EQ(std::vector<std::wstring>{bad}, driver.invalidated);

  EXPECT_EQ(13, Request(clean, 0x80));  // 0x80 drops the cached state
  WorkerPass();
  EXPECT_EQ(3, scripted.Scans());
}

// IsQuickRepeat keeps its count in the entry, so the order of the accesses matters. 11000 to 13000
// are repeats one to three, 14000 is the fourth and is allowed, and 18999 still counts with a gap
// of 4999. The gap of 5001 before 24000 starts the count anew, so 25000 is a first repeat again.
TEST_F(OnAccessCheckTest, ACleanFileReopenedQuicklyIsAllowedFromTheFourthRepeat) {
  FileStateEntry entry;
  const struct {
    DWORD now;
    bool allowed;
  } accesses[] = {{10000, false}, {11000, false}, {12000, false}, {13000, false},
                  {14000, true},  {18999, true},  {24000, false}, {25000, false}};
  for (const auto& access : accesses) {
    SCOPED_TRACE(access.now);
    EXPECT_EQ(access.allowed, FileStateCache::IsQuickRepeat(entry, access.now));
  }
  // through the callback: a 0x200 open of a clean file that is no quick repeat is rescanned
  const std::wstring path = WriteTestFile(L"f1.exe", "clean");
  EXPECT_EQ(1, Request(path, 0x4020));
  EXPECT_EQ(13, Request(path, 0x200));
  EXPECT_EQ(kFileScanning, StateOf(path));
}

TEST_F(OnAccessCheckTest, TheCacheIsBoundedAndQueuedFilesOutliveAForgottenEntry) {
  // Build copies the bound into the setup, so it is set before the rebuild.
  cacheBound = 3;
  Build(out.get());
  Options().level = 0;
  const std::wstring first = WriteTestFile(L"g0.exe", "clean");
  EXPECT_EQ(13, Request(first, 0));
  for (int i = 1; i <= 5; ++i) {
    Request(WriteTestFile(L"g" + std::to_wstring(i) + L".exe", "clean"), 0);
    // Checked after each request, since the bound must hold even while the files are still waiting
    // to be scanned.
    EXPECT_LE(protection->Check().Cache().Size(), 3u);
  }
  WorkerPass();  // the first file's queue item still has its state
  EXPECT_GE(scripted.Scans(), 1);
}

TEST(FileStateCacheTest, ThreadsLookingUpTheSamePathsShareOneEntryEach) {
  FileStateCache cache;
  constexpr int kPaths = 40;
  std::vector<FileStateRef> first(kPaths);
  // Half of the paths exist beforehand, so the threads meet both ready entries and ones they race
  // to create.
  for (int i = 0; i < kPaths; i += 2) first[i] = cache.Lookup((L"C:\\p\\" + std::to_wstring(i)).c_str());
  std::vector<FileStateRef> seen[4];
  std::vector<std::thread> threads;
  for (auto& mine : seen) {
    threads.emplace_back([&cache, &mine] {
      for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < kPaths; ++i) {
          FileStateRef entry = cache.Lookup((L"C:\\p\\" + std::to_wstring(i)).c_str());
          // One round is enough to compare, and it keeps index i equal to path i; the later rounds
          // only add contention. Each thread fills its own vector, so no lock is needed.
          if (round == 0) mine.push_back(entry);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(static_cast<size_t>(kPaths), cache.Size());
  for (int i = 0; i < kPaths; ++i) {
    const FileStateRef entry = cache.Lookup((L"C:\\p\\" + std::to_wstring(i)).c_str());
    // Odd paths were not looked up beforehand and have an empty reference.
    if (first[i]) EXPECT_EQ(first[i], entry);
    for (const auto& mine : seen) EXPECT_EQ(entry, mine[i]);
  }
}

// A failure must not be remembered as a verdict: the state falls back to unknown, so the next
// request queues the file anew and the count goes from 1 to 2.
TEST_F(OnAccessCheckTest, AFileWhoseScanFailedIsScannedAgainAtItsNextRequest) {
  Options().level = 0;
  const std::wstring path = WriteTestFile(L"h1.exe", "FAIL");
  EXPECT_EQ(13, Request(path, 0));
  WorkerPass();
  EXPECT_EQ(1, scripted.Scans());
  EXPECT_EQ(kFileUnknown, StateOf(path));
  EXPECT_EQ(13, Request(path, 0));
  WorkerPass();
  EXPECT_EQ(2, scripted.Scans());

  EXPECT_EQ(6, Request(path, 0x20));  // a failed synchronous scan
  EXPECT_EQ(kFileUnknown, StateOf(path));
}

TEST_F(OnAccessCheckTest, TheLatestOfTwoQueueItemsOfAFileIsScannedOnce) {
  Options().level = 0;
  const std::wstring path = WriteTestFile(L"i1.exe", "clean");
  EXPECT_EQ(13, Request(path, 0, 1, 0));
  // Forgetting the state lets the second request queue the file again, where a file still marked
  // as scanning would be passed over. Two items now wait for one path.
  protection->ResetCache();
  EXPECT_EQ(13, Request(path, 0, 1, 7));
  WorkerPass();
  EXPECT_EQ(1, scripted.Scans());
}

TEST_F(OnAccessCheckTest, DetectionsWaitWhileTheUserWhiteListIsReloaded) {
  Options().level = 0;
  const std::wstring path = WriteTestFile(L"j1.exe", "THREAT:Trojan.R");
  // The caller gets its answer at once, but the report is left to the worker.
  EXPECT_EQ(2, Request(path, 0x4000));
  {
    auto suspension = protection->Suspend();
    // A clean file with 0x4000 would normally be scanned and answered with 1; during the
    // suspension it gets 13.
    EXPECT_EQ(13, Request(WriteTestFile(L"j2.exe", "clean"), 0x4000));
    WorkerPass();
    EXPECT_TRUE(sender.Infections().empty());
  }
  // The suspension ended with the block, so this pass delivers the detection that was kept.
  WorkerPass();
  ASSERT_EQ(1u, sender.Infections().size());
  EXPECT_EQ(path, sender.Infections()[0].path);
}

// One detection and one queued scan are waiting when protection goes off. The pass made while it
// is off discards both, and the pass after switching it on again proves that neither was merely
// postponed.
TEST_F(OnAccessCheckTest, ProtectionSwitchedOffDropsWhatWaits) {
  Options().level = 0;
  EXPECT_EQ(2, Request(WriteTestFile(L"k1.exe", "THREAT:Trojan.S"), 0x4000));
  EXPECT_EQ(13, Request(WriteTestFile(L"k2.exe", "clean"), 0));
  g_bProtectionOff = 1;
  WorkerPass();
  g_bProtectionOff = 0;
  WorkerPass();
  EXPECT_TRUE(sender.Infections().empty());
  EXPECT_EQ(1, scripted.Scans());  // only the synchronous one
}

int wmain(int argc, wchar_t** argv) { return RunStagedTests(argc, argv); }
