// The engine through its entry points, on real files in an engine folder of the test's own.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CraftedZip.h"
#include "EngineFixture.h"
#include "StagedFolder.h"
#include "TestFiles.h"
#include "ThreatScanner.h"

#include <psapi.h>

using enginetest::EicarBytes;
using enginetest::EngineFolder;
using enginetest::Narrow;

namespace {

// Keeps one callback call in strings of its own, so a test can still read the texts after the scan
// has returned.
struct Reported {
  int kind;
  std::wstring path, name;
  int depth, verdict, action;
  std::wstring threat;
};

// Both numbers start at -1, so a value the engine did not write shows up in a comparison; the
// threat stays empty when the engine hands back a null string.
struct Outcome {
  int verdict = -1, action = -1;
  std::wstring threat;
};

// One engine object with a recording result callback.
class Engine {
 public:
  // The object is made only after a start that returned 0. After a failed start m_scanner stays
  // null, so a test may then ask for InitResult() but must not scan. Each new Engine runs the
  // start again and with it the check of the cache, which is why tests build another one after
  // changing the Plugins folder.
  explicit Engine(const EngineFolder& folder) {
    m_init = ThreatScanner_Initialize(folder.Path().c_str(), L"");
    if (m_init == 0 && ThreatScanner_CreateInstance(&m_scanner) == 0) m_scanner->SetResultCallback(OnResult, this);
  }
  // Only the object goes; the signature set stays loaded for the process until
  // ThreatScanner_Uninitialize is called.
  ~Engine() {
    if (m_scanner) ThreatScanner_DestroyInstance(m_scanner);
  }
  int InitResult() const { return m_init; }
  // Gives the tests the raw interface for options, handle scans and signature details, past the
  // Scan helper below.
  IThreatScanner* operator->() const { return m_scanner; }

  // Runs one scan and copies the threat out of the BSTR, which the caller owns and must free. An
  // engine exception passes straight through to the caller; ThrownCode is there to catch it.
  Outcome Scan(const std::wstring& path, int mode = kScanModeFile, int flag = 0) {
    Outcome outcome;
    BSTR threat = nullptr;
    m_scanner->Scan(mode, path.c_str(), flag, &outcome.verdict, &outcome.action, &threat, GetCurrentProcessId(), nullptr);
    if (threat) outcome.threat = threat;
    // SysFreeString accepts null, so a scan without a threat needs no check.
    SysFreeString(threat);
    return outcome;
  }

  std::vector<Reported> reports;
  // Runs inside the scan, on each report, so it may call the engine itself, as the archive abort
  // test does.
  std::function<int(const Reported&)> answer;  // kAnswerContinue when not set

 private:
  // The engine takes a plain function pointer, so this is static and gets its Engine back from the
  // context given to SetResultCallback.
  static void __stdcall OnResult(int kind, const wchar_t* path, const wchar_t* name, int depth, int verdict,
                                 int action, const wchar_t* threat, int* answer, void* context) {
    Engine* self = static_cast<Engine*>(context);
    // The report is stored before the answer is asked for, so the answer function gets the stored
    // copy, and a report is kept whatever is answered.
    self->reports.push_back(Reported{kind, path, name, depth, verdict, action, threat});
    if (self->answer) *answer = self->answer(self->reports.back());
  }

  // A value that no test expects from a start (they expect 0, -2 or -7), so it cannot pass for a
  // real result.
  int m_init = -100;
  IThreatScanner* m_scanner = nullptr;
};

// The code of the engine exception the call throws (released), or -1 when it throws none.
int ThrownCode(const std::function<void()>& call) {
  try {
    call();
  } catch (ThreatScannerException* error) {
    // The engine throws a pointer and frees it through its own function, so the code has to be
    // read before the object is given back.
    const int code = error->Code();
    ThreatScanner_DeleteException(error);
    return code;
  }
  return -1;
}

std::wstring Plugin(const wchar_t* name) { return std::wstring(L"Plugins\\") + name; }

// The process's private bytes (its commit charge).
SIZE_T PrivateBytes() {
  // Pages of a file mapped for reading do not count here, so a mapped cache adds little while a
  // set copied to the heap would show in full.
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  return counters.PagefileUsage;
}

// The plain case: one scan gives one report, and the outcome and the report name the same threat.
// The clean file shows that the same engine object gives a later scan a fresh verdict and an empty
// threat.
TEST(ScanEngine, FindsTheEicarFileWithTheDefaultSignaturesAndReportsIt) {
  EngineFolder folder;
  folder.InstallDefaultSignatures();
  folder.Write(L"eicar.com", EicarBytes());
  folder.Write(L"clean.txt", "nothing to see");
  Engine engine(folder);
  ASSERT_EQ(0, engine.InitResult());

  const Outcome found = engine.Scan(folder / L"eicar.com");
  EXPECT_EQ(kVerdictInfected, found.verdict);
  EXPECT_EQ(L"EICAR-Test-File", found.threat);
  ASSERT_EQ(1u, engine.reports.size());
  EXPECT_EQ(kObjectFile, engine.reports[0].kind);
  EXPECT_EQ(folder / L"eicar.com", engine.reports[0].path);
  EXPECT_EQ(L"EICAR-Test-File", engine.reports[0].threat);

  const Outcome clean = engine.Scan(folder / L"clean.txt");
  EXPECT_EQ(kVerdictClean, clean.verdict);
  EXPECT_TRUE(clean.threat.empty());
}

TEST(ScanEngine, ReportsZipMembersAsArchiveArrowMember) {
  EngineFolder folder;
  folder.InstallDefaultSignatures();
  ASSERT_TRUE(enginetest::WriteZip(folder / L"a.zip", {{"readme.txt", "hello"}, {"eicar.com", EicarBytes()}}));
  folder.Write(L"nested.zip", "");
  ASSERT_TRUE(enginetest::WriteZip(folder / L"nested.zip", {{"inner.zip", folder.Read(L"a.zip")}}));
  Engine engine(folder);

  const Outcome found = engine.Scan(folder / L"a.zip");
  EXPECT_EQ(kVerdictInfected, found.verdict);
  EXPECT_EQ(L"EICAR-Test-File", found.threat);
  // Reports come in directory order: 0 is readme.txt, 1 is eicar.com and 2 is the archive.
  ASSERT_EQ(3u, engine.reports.size());  // both members, then the archive itself
  EXPECT_EQ(folder / L"a.zip=>eicar.com", engine.reports[1].name);
  EXPECT_EQ(folder / L"a.zip", engine.reports[1].path);
  EXPECT_EQ(kVerdictInfected, engine.reports[1].verdict);
  EXPECT_EQ(1, engine.reports[1].depth);
  // The archive's own report covers its own bytes and is clean; the infected verdict of the whole
  // scan is carried up from the member.
  EXPECT_EQ(kVerdictClean, engine.reports[2].verdict);

  // Cleared so that the indexes count from 0 again: the inner archive's readme.txt is 0 and its
  // eicar.com is 1.
  engine.reports.clear();
  EXPECT_EQ(kVerdictInfected, engine.Scan(folder / L"nested.zip").verdict);
  EXPECT_EQ(folder / L"nested.zip=>inner.zip=>eicar.com", engine.reports[1].name);

  // Options stay set on the object. With nested archives off, inner.zip is not opened and its
  // threat goes unfound; with archives off as well, even the member directly inside a.zip is
  // missed.
  engine->SetNumberOption(kOptionNestedArchives, 0);
  EXPECT_EQ(kVerdictClean, engine.Scan(folder / L"nested.zip").verdict);
  engine->SetNumberOption(kOptionArchives, 0);
  EXPECT_EQ(kVerdictClean, engine.Scan(folder / L"a.zip").verdict);
}

// The archive is read a block at a time: its directory, its headers and a member's compressed
// bytes all cross block boundaries here.
TEST(ScanEngine, ZipMembersAcrossTheArchiveReadBlocks) {
  EngineFolder folder;
  folder.InstallDefaultSignatures();
  std::vector<std::pair<std::string, std::string>> members = {
      {"noise.bin", enginetest::NoiseBytes(150000, 26) + enginetest::DisinfectPattern()}};
  // A directory record takes 46 bytes plus the name, so 1500 of them with names of 6 to 9
  // characters come to at least 78,000 bytes, more than one 64 KiB block.
  for (int n = 0; n < 1500; ++n) members.push_back({"m" + std::to_string(n) + ".txt", "x"});
  members.push_back({"eicar.com", EicarBytes()});
  ASSERT_TRUE(enginetest::WriteZip(folder / L"big.zip", members));
  Engine engine(folder);

  EXPECT_EQ(kVerdictInfected, engine.Scan(folder / L"big.zip").verdict);
  ASSERT_EQ(members.size() + 1, engine.reports.size());  // every member, then the archive
  EXPECT_EQ(folder / L"big.zip=>noise.bin", engine.reports.front().name);
  EXPECT_EQ(L"Win32.Zyn.TestPattern", engine.reports.front().threat);
  // noise.bin is report 0 and m0.txt is report 1, so m1499.txt is 1500, eicar.com 1501 and the
  // archive 1502. A member lost or read twice at a block boundary would shift these.
  EXPECT_EQ(folder / L"big.zip=>m1499.txt", engine.reports[1500].name);
  EXPECT_EQ(kVerdictClean, engine.reports[1500].verdict);
  EXPECT_EQ(L"EICAR-Test-File", engine.reports[1501].threat);
}

struct BodyCase {
  const char* signature;  // the line of an .ndb file
  std::string content;
  bool found;
};

// Each case loads one signature alone and scans one file. For the gap {2-4}, "ABC12XY" has 2 bytes
// between the parts and matches, "ABC12345XY" has 5 and does not; {-2} also allows no gap at all,
// so "ABCD" matches.
TEST(ScanEngine, BodySignatureWildcardsAndOffsets) {
  const std::string head(100, 'x');
  // With the 100 bytes of head in front, ABCD starts at 100 in a file of 104 bytes. Offset 98,4
  // allows starts from 98 to 102 and matches; a bare 99 allows only 99. EOF-4 means 104 - 4 = 100
  // and matches, while EOF-5 means 99.
  const BodyCase cases[] = {
      {"T:0:*:41424344", head + "ABCD", true},
      {"T:0:*:41??4344", head + "AZCD", true},
      {"T:0:*:41??4344", head + "AZZD", false},
      {"T:0:*:414243*5859", head + "ABC" + std::string(5000, 'q') + "XY", true},
      {"T:0:*:414243*5859", head + "XYABC", false},
      {"T:0:*:414243{2-4}5859", "ABC12XY", true},
      {"T:0:*:414243{2-4}5859", "ABC1234XY", true},
      {"T:0:*:414243{2-4}5859", "ABC12345XY", false},
      {"T:0:*:414243{2-4}5859", "ABC1XY", false},
      {"T:0:*:4142{-2}4344", "ABCD", true},
      {"T:0:*:4142{3-}4344", "AB12CD", false},
      {"T:0:*:4142{3-}4344", "AB123456CD", true},
      {"T:0:*:41(42|5a)43", "AZC", true},
      {"T:0:*:41(42|5a)43", "AYC", false},
      {"T:0:*:4a4?4c", "JKL", true},
      {"T:0:*:4a4?4c", "JZL", false},
      {"T:0:100:41424344", head + "ABCD", true},
      {"T:0:99:41424344", head + "ABCD", false},
      {"T:0:98,4:41424344", head + "ABCD", true},
      {"T:0:EOF-4:41424344", head + "ABCD", true},
      {"T:0:EOF-5:41424344", head + "ABCD", false},
      {"T:1:*:41424344", head + "ABCD", false},  // PE files only
  };
  for (const BodyCase& c : cases) {
    // A new folder for each case keeps the signatures and the cache of the case before out of this
    // one.
    EngineFolder folder;
    folder.Write(Plugin(L"t.ndb"), std::string(c.signature) + "\n");
    folder.Write(L"sample.bin", c.content);
    Engine engine(folder);
    // The test must stop here when the start fails, since there would be no engine object to scan
    // with.
    ASSERT_EQ(0, engine.InitResult()) << c.signature;
    EXPECT_EQ(c.found ? kVerdictInfected : kVerdictClean, engine.Scan(folder / L"sample.bin").verdict)
        << c.signature << " on " << c.content.substr(0, 40);
  }
}

TEST(ScanEngine, BodySignaturesAcrossTheEngineReadPieces) {
  EngineFolder folder;
  folder.Write(Plugin(L"t.ndb"), "Split:0:*:53504c4954{10-20}2d454e44\n");
  // The engine reads 256 KiB at a time: the match straddles the first boundary.
  std::string content(262144 - 7, 'z');
  // SPLIT takes bytes 262137 to 262141 and -END starts at 262157, so the boundary at 262144 falls
  // in the 15 byte gap, which {10-20} allows. The match is found only if the end of the first part
  // is remembered into the next piece.
  content += "SPLIT" + std::string(15, '.') + "-END" + std::string(1000, 'z');
  folder.Write(L"big.bin", content);
  Engine engine(folder);
  EXPECT_EQ(L"Split", engine.Scan(folder / L"big.bin").threat);
}

TEST(ScanEngine, HashSignaturesMatchOnlyWhenTheSizeMatches) {
  EngineFolder folder;
  // The MD5 of "hash me" (7 bytes); the SHA-256 line names another digest.
  folder.Write(Plugin(L"t.hdb"), "17b31dce96b9d6c6d0a6ba95f47796fb:7:Md5.Sample\n");
  // The size 7 fits sample.bin, so only the digest can rule this line out.
  folder.Write(Plugin(L"t.hsb"),
               "b0fdc7d0ee3d4f57b4f3cc4d3a5fe11a9a43a3d8d4a2a4e88f0c8e6dd7c0ba3b:7:Sha.Wrong\n");
  // The same digest as Md5.Sample with size 8. It must not name sample.bin, whose digest fits but
  // not its size, nor longer.bin, which is 8 bytes long but has another digest.
  folder.Write(Plugin(L"u.hdb"), "17b31dce96b9d6c6d0a6ba95f47796fb:8:Md5.OtherSize\n");
  folder.Write(L"sample.bin", "hash me");
  folder.Write(L"longer.bin", "hash me!");
  Engine engine(folder);
  ASSERT_EQ(0, engine.InitResult());
  EXPECT_EQ(L"Md5.Sample", engine.Scan(folder / L"sample.bin").threat);
  EXPECT_EQ(kVerdictClean, engine.Scan(folder / L"longer.bin").verdict);
}

TEST(ScanEngine, Sha256Signatures) {
  EngineFolder folder;
  folder.Write(L"sample.bin", "abc");
  // The digest is that of "abc", and the size field 3 has to agree with the file as well.
  folder.Write(Plugin(L"t.hsb"),
               "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad:3:Sha.Abc\n");
  Engine engine(folder);
  EXPECT_EQ(L"Sha.Abc", engine.Scan(folder / L"sample.bin").threat);
}

TEST(ScanEngine, DisinfectsAWin32PatternBackToTheCleanFile) {
  EngineFolder folder;
  folder.InstallDefaultSignatures();
  const std::string clean = "MZ clean program bytes " + std::string(3000, 'c') + " tail";
  folder.Write(L"infected.exe", enginetest::WithPattern(clean, 1500));
  Engine engine(folder);
  // Only the infected report is answered with disinfection; the report of the result that follows
  // gets continue.
  engine.answer = [](const Reported& r) { return r.verdict == kVerdictInfected ? kAnswerDisinfect : kAnswerContinue; };

  const Outcome outcome = engine.Scan(folder / L"infected.exe");
  EXPECT_EQ(kVerdictDisinfected, outcome.verdict);
  EXPECT_EQ(kActionDisinfected, outcome.action);
  EXPECT_EQ(L"Win32.Zyn.TestPattern", outcome.threat);
  // The first report is the find and the second tells what became of it.
  ASSERT_EQ(2u, engine.reports.size());
  EXPECT_EQ(kVerdictDisinfected, engine.reports[1].verdict);
  // The pattern's bytes must be cut out and the tail moved up, so that the file equals the clean
  // one in length and content; overwriting the pattern would not pass.
  EXPECT_EQ(clean, folder.Read(L"infected.exe"));

  // A file that is nothing but the threat cannot be cleaned; a second answer deletes it.
  folder.Write(L"eicar.com", EicarBytes());
  // The answer set above still asks for disinfection alone, so the file stays on disk for the next
  // scan.
  EXPECT_EQ(kActionDisinfectFailed, engine.Scan(folder / L"eicar.com").action);
  // The check for kActionNone limits the answer to the first report of a find; a report that
  // already carries an action gets continue.
  engine.answer = [](const Reported& r) {
    return r.verdict == kVerdictInfected && r.action == kActionNone ? kAnswerDisinfectOrDelete : kAnswerContinue;
  };
  EXPECT_EQ(kVerdictDeleted, engine.Scan(folder / L"eicar.com").verdict);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder / L"eicar.com").c_str()));
}

TEST(ScanEngine, CacheIsRebuiltWhenOlderThanTheSignaturesOrDamaged) {
  EngineFolder folder;
  folder.Write(Plugin(L"a.ndb"), "First:0:*:4649525354\n");
  // The content holds the patterns of both signature files, so the threat's name tells which set
  // is loaded.
  folder.Write(L"sample.bin", "FIRST SECOND");
  {
    // The inner scope destroys the engine object before the signatures change, as a living object
    // keeps its old set and the cache file behind it.
    Engine engine(folder);
    ASSERT_EQ(0, engine.InitResult());
    EXPECT_EQ(L"First", engine.Scan(folder / L"sample.bin").threat);
  }
  const std::string built = folder.Read(Plugin(L"cache.000"));
  ASSERT_FALSE(built.empty());

  // A newer signature file replaces the set.
  folder.Write(Plugin(L"a.ndb"), "Second:0:*:5345434f4e44\n");
  // Moves the file's time ahead, so that it is newer than the cache even when both were written
  // within the same moment.
  folder.Touch(Plugin(L"a.ndb"), 60);
  {
    Engine engine(folder);
    EXPECT_EQ(L"Second", engine.Scan(folder / L"sample.bin").threat);
  }

  // Damage of any kind, even with a newer time: rebuilt, never trusted.
  std::string damaged = folder.Read(Plugin(L"cache.000"));
  // The cache is cut in half, replaced by text, and then given one changed byte near its end with
  // its length kept, which only a check of the content can notice.
  for (const std::string& bytes : {damaged.substr(0, damaged.size() / 2), std::string("garbage"),
                                   std::string(damaged).replace(damaged.size() - 3, 1, "\x7f")}) {
    folder.Write(Plugin(L"cache.000"), bytes);
    // The cache is now newer than its signature file, so its age gives no reason to rebuild and
    // the damage alone has to.
    folder.Touch(Plugin(L"cache.000"), 3600);
    Engine engine(folder);
    ASSERT_EQ(0, engine.InitResult());
    EXPECT_EQ(L"Second", engine.Scan(folder / L"sample.bin").threat);
    // The rebuilt cache equals the earlier one byte for byte, so the same signature files must
    // always compile to the same image.
    EXPECT_EQ(damaged, folder.Read(Plugin(L"cache.000")));
  }
}

// A database at real size: compiled once, then mapped; the 32-bit process keeps the room the
// service needs beside it.
TEST(ScanEngine, HundredThousandBodySignaturesFitWithRoomForTheService) {
  const std::wstring set = enginetest::GeneratedSet(L"large");
  EngineFolder folder;
  folder.Write(Plugin(L"gen.ndb"), zyntest::ReadBytes(set + L"gen.ndb"));
  // Taken before the first start, so the later difference includes whatever compiling the set
  // leaves behind.
  const SIZE_T before = PrivateBytes();
  {
    Engine engine(folder);
    ASSERT_EQ(0, engine.InitResult());
    DWORD count = 0;
    ULONGLONG time = 0;
    engine->GetSignatureInfo(&count, &time);
    EXPECT_GE(count, 99000u);
  }
  // Drops the set loaded by the first start, so that the next start has to open the cache file and
  // its time can be measured.
  ThreatScanner_Uninitialize();
  const ULONGLONG started = GetTickCount64();
  Engine engine(folder);  // the current cache, mapped
  ASSERT_EQ(0, engine.InitResult());
  EXPECT_LT(GetTickCount64() - started, 2000u);
  const std::vector<std::pair<std::wstring, std::string>> planted = enginetest::PlantedFiles(set);
  ASSERT_FALSE(planted.empty());
  // The second string of a pair is the name of the threat planted in the file; it is widened
  // character by character for the comparison.
  for (const auto& file : planted)
    EXPECT_EQ(std::wstring(file.second.begin(), file.second.end()), engine.Scan(set + L"found\\" + file.first).threat);
  const size_t cache = folder.Read(Plugin(L"cache.000")).size();
  EXPECT_LT(cache, 96u << 20);
  EXPECT_LT(PrivateBytes() - before, SIZE_T{96} << 20);
  // Asks for 768 MiB in one piece. Reserving takes address space but no memory, so this fails when
  // the space is used up or too broken up.
  void* room = VirtualAlloc(nullptr, SIZE_T{768} << 20, MEM_RESERVE, PAGE_NOACCESS);
  EXPECT_NE(nullptr, room);
  if (room) VirtualFree(room, 0, MEM_RELEASE);
}

TEST(ScanEngine, ScanningAHandleLeavesItsFilePointer) {
  EngineFolder folder;
  folder.InstallDefaultSignatures();
  folder.Write(L"eicar.com", EicarBytes());
  Engine engine(folder);
  // Both kinds of handle are tried: a synchronous read moves the file pointer even when it is
  // given an offset, so the engine has to put it back, while an overlapped handle cannot be read
  // without an offset.
  for (const DWORD flags : {static_cast<DWORD>(0), static_cast<DWORD>(FILE_FLAG_OVERLAPPED)}) {
    const HANDLE file = CreateFileW((folder / L"eicar.com").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, flags, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LARGE_INTEGER at{}, now{};
    at.QuadPart = 5;
    SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
    int verdict = 0, action = 0;
    BSTR threat = nullptr;
    engine->ScanHandle(file, (folder / L"eicar.com").c_str(), 0, &verdict, &action, &threat, 0);
    SysFreeString(threat);
    EXPECT_EQ(kVerdictInfected, verdict);
    const LARGE_INTEGER zero{};
    // A move by 0 from the current place changes nothing and returns the position.
    SetFilePointerEx(file, zero, &now, FILE_CURRENT);
    EXPECT_EQ(5, now.QuadPart);
    CloseHandle(file);
  }
}

TEST(ScanEngine, ExtensionListAndExclusionsSkipFilesUnlessForced) {
  EngineFolder folder;
  folder.InstallDefaultSignatures();
  folder.Write(L"a.com", EicarBytes());
  folder.Write(L"b.txt", EicarBytes());
  folder.Write(L"Skip\\c.com", EicarBytes());
  Engine engine(folder);
  // Upper case and a list of two show that extensions are split at the semicolon and compared
  // without regard to case.
  engine->SetTextOption(kTextExtensions, L"exe;COM");
  // The exclusion differs from the folder's name in case and ends in a backslash, and must still
  // match. c.com has a listed extension, so only the exclusion can skip it.
  engine->SetTextOption(kTextExclusions, (folder.Path() + L"SKIP\\").c_str());
  EXPECT_EQ(kVerdictInfected, engine.Scan(folder / L"a.com").verdict);
  EXPECT_EQ(kVerdictNotScanned, engine.Scan(folder / L"b.txt").verdict);
  EXPECT_EQ(kVerdictNotScanned, engine.Scan(folder / L"Skip\\c.com").verdict);
  EXPECT_EQ(1u, engine.reports.size());  // only a.com was reported
  EXPECT_EQ(kVerdictInfected, engine.Scan(folder / L"b.txt", kScanModeFile, kScanFlagForce).verdict);
  // An empty list lifts the limit, so files of any extension are scanned again.
  engine->SetTextOption(kTextExtensions, L"");
  EXPECT_EQ(kVerdictInfected, engine.Scan(folder / L"b.txt").verdict);
}

TEST(ScanEngine, AbortGivesUpTheObjectBeingScanned) {
  EngineFolder folder;
  folder.InstallDefaultSignatures();
  // The pattern lies behind 64 MiB of filler: a scan that ran to the end would say infected, so a
  // verdict of not scanned proves that it was given up.
  folder.Write(L"big.bin", std::string(64u << 20, 'a') + enginetest::DisinfectPattern());
  Engine engine(folder);
  std::atomic<bool> done{false};
  std::thread aborter([&] {
    // The start of an object clears the abort, so a single one sent too early would be lost; it is
    // repeated until the scan has returned.
    while (!done) {
      engine->SetNumberOption(kOptionAbort, 1);
      Sleep(1);
    }
  });
  const Outcome outcome = engine.Scan(folder / L"big.bin");
  // The thread must have ended before the next scan, or it would abort that one too.
  done = true;
  aborter.join();
  EXPECT_EQ(kVerdictNotScanned, outcome.verdict);
  // The next object is scanned again.
  EXPECT_EQ(kVerdictInfected, engine.Scan(folder / L"big.bin").verdict);
}

TEST(ScanEngine, SystemAreasCoverProcessImagesAndRunKeys) {
  EngineFolder folder;
  folder.InstallDefaultSignatures();
  folder.Write(L"autostart.com", EicarBytes());
  const wchar_t* run = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, run, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  // The path is quoted and followed by an argument, so the engine has to pick the file out of the
  // command line.
  const std::wstring command = L"\"" + (folder / L"autostart.com") + L"\" /quiet";
  RegSetValueExW(key, L"ZynEngineTest", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                 static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  Engine engine(folder);
  const Outcome outcome = engine.Scan(THREATSCANNER_SYSTEM_TARGET);
  // Removed before the checks, because this is the real Run key of the user who runs the tests.
  RegDeleteValueW(key, L"ZynEngineTest");
  RegCloseKey(key);

  EXPECT_EQ(kVerdictInfected, outcome.verdict);
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  bool sawSelf = false, sawRunValue = false;
  // The reports are searched, not indexed, because their number and order depend on the processes
  // and Run values of the machine.
  for (const Reported& r : engine.reports) {
    if (r.kind == kObjectProcess && lstrcmpiW(r.name.c_str(), (L"<System>=>" + std::wstring(self) + L" (disk)").c_str()) == 0)
      sawSelf = true;
    if (r.kind == kObjectRegistry && r.name == L"<System>=>HKEY_CURRENT_USER\\" + std::wstring(run) +
                                                    L"=>ZynEngineTest=>" + (folder / L"autostart.com")) {
      sawRunValue = r.verdict == kVerdictInfected && r.path == L"<System>";
    }
  }
  EXPECT_TRUE(sawSelf);
  EXPECT_TRUE(sawRunValue);
  // The last report stands for the system areas as a whole, as an archive's own report follows
  // those of its members.
  EXPECT_EQ(L"<System>", engine.reports.back().name);
}

TEST(ScanEngine, TestSwitchesFailTheStartAndThrowOnANamedFile) {
  EngineFolder folder;
  folder.InstallDefaultSignatures();
  folder.Write(L"boom.bin", "x");
  // The switches are read before the signatures are looked for, so the start returns -7 although
  // the folder is in order.
  folder.Write(Plugin(L"engine-test.ini"), "[Engine]\r\nInitResult=-7\r\n");
  EXPECT_EQ(-7, Engine(folder).InitResult());

  // Writing the file anew drops InitResult, so this start succeeds. The name differs from boom.bin
  // in case and must still match it.
  folder.Write(Plugin(L"engine-test.ini"), "[Engine]\r\nThrowOnScan=BOOM.bin\r\n");
  Engine engine(folder);
  ASSERT_EQ(0, engine.InitResult());
  EXPECT_EQ(kEngineErrorTestSwitch, ThrownCode([&] { engine.Scan(folder / L"boom.bin"); }));
  // A file that cannot be opened is the engine's exception too.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, ThrownCode([&] { engine.Scan(folder / L"missing.bin"); }));
}

TEST(ScanEngine, StartFailsWithoutSignatures) {
  EngineFolder folder;
  EXPECT_EQ(-2, ThreatScanner_Initialize(folder.Path().c_str(), L""));
  // The folder now holds a signature file, so this start has to fail because of the file's content
  // and not because none was found.
  folder.Write(Plugin(L"bad.ndb"), "not a signature\n");
  EXPECT_EQ(-2, ThreatScanner_Initialize(folder.Path().c_str(), L""));
}

// Archives made to keep the engine reading: members whose headers lie about their sizes, and a
// directory that lists one member thousands of times (a zip bomb).
using enginetest::CraftedMember;
using enginetest::CraftZip;
using enginetest::DeflatedZeros;

// A member is read by what it holds: a deflated one that declares 1 KiB and expands to 20 MiB
// with the test pattern at 17 MiB, and a stored one that declares 10 bytes and holds the EICAR
// file.
TEST(ScanEngineArchives, AMemberIsReadByWhatItHoldsNotBySizesItDeclares) {
  EngineFolder folder;
  folder.InstallDefaultSignatures();
  const std::string rest = enginetest::DisinfectPattern() + std::string(3u << 20, '\0');
  // The last field is the size the headers declare. The pattern starts at 17 MiB, so an engine
  // that stopped at the declared 1024 bytes would call the file clean.
  folder.Write(L"deflated.zip", CraftZip({CraftedMember{"lie.bin", DeflatedZeros(17u << 20, rest), true, 1024}}));
  // The EICAR text is 68 bytes long, so stopping at the declared 10 would miss it.
  folder.Write(L"stored.zip", CraftZip({CraftedMember{"lie.com", EicarBytes() + std::string(100, 'x'), false, 10}}));
  Engine engine(folder);
  const Outcome deflated = engine.Scan(folder / L"deflated.zip");
  EXPECT_EQ(kVerdictInfected, deflated.verdict);
  EXPECT_EQ(L"Win32.Zyn.TestPattern", deflated.threat);
  EXPECT_EQ(kVerdictInfected, engine.Scan(folder / L"stored.zip").verdict);
}

// One member of 64 MiB of zeros listed 10,000 times: the expanded bytes end at 400 MiB, six whole
// members and a seventh cut short; the archive is reported as read in part.
TEST(ScanEngineArchives, AZipBombEndsAtTheExpandedBytesLimitAndIsReportedAsReadInPart) {
  EngineFolder folder;
  folder.InstallDefaultSignatures();
  folder.Write(L"bomb.zip", CraftZip({CraftedMember{"zeros.bin", DeflatedZeros(64u << 20), true, 64u << 20}}, 10000));
  Engine engine(folder);
  EXPECT_EQ(kVerdictLimited, engine.Scan(folder / L"bomb.zip").verdict);
  // Six members take 6 * 64 = 384 MiB and leave 16 for the seventh. Reports 0 to 5 are whole
  // members, 6 is the one cut short and 7 is the archive.
  ASSERT_EQ(8u, engine.reports.size());
  EXPECT_EQ(kVerdictClean, engine.reports[5].verdict);
  EXPECT_EQ(kVerdictLimited, engine.reports[6].verdict);
  EXPECT_EQ(folder / L"bomb.zip", engine.reports.back().name);
  EXPECT_EQ(kVerdictLimited, engine.reports.back().verdict);
}

// 10,001 listings of a one-byte member: 10,000 are read, and a threat behind them is not reached.
TEST(ScanEngineArchives, TheMembersOfAnArchiveAreBounded) {
  EngineFolder folder;
  folder.InstallDefaultSignatures();
  std::vector<CraftedMember> members = {CraftedMember{"x.txt", "x", false, 1}};
  // All the listings together expand to about 10,000 bytes, far below the limit on expanded bytes,
  // so only the limit on the number of members can end this scan.
  folder.Write(L"many.zip", CraftZip(members, 10001));
  Engine engine(folder);
  EXPECT_EQ(kVerdictLimited, engine.Scan(folder / L"many.zip").verdict);
  EXPECT_EQ(10001u, engine.reports.size());  // the members read, then the archive
  EXPECT_EQ(kVerdictLimited, engine.reports.back().verdict);
}

// An abort that comes while the first member of a bomb is reported gives up the whole archive,
// not just that member; the next object is scanned as usual.
TEST(ScanEngineArchives, AnAbortGivesUpTheWholeArchive) {
  EngineFolder folder;
  folder.InstallDefaultSignatures();
  folder.Write(L"bomb.zip", CraftZip({CraftedMember{"zeros.bin", DeflatedZeros(1u << 20), true, 1u << 20}}, 10000));
  folder.Write(L"eicar.com", EicarBytes());
  Engine engine(folder);
  // The abort is set from within the callback, on the scanning thread, so it comes at the same
  // point in every run, unlike the one from a second thread above.
  engine.answer = [&](const Reported&) {
    engine->SetNumberOption(kOptionAbort, 1);
    return static_cast<int>(kAnswerContinue);
  };
  EXPECT_EQ(kVerdictNotScanned, engine.Scan(folder / L"bomb.zip").verdict);
  // At 1 MiB each, hundreds of members would fit under the limit on expanded bytes, so a count of
  // 2 can only come from the abort.
  EXPECT_EQ(2u, engine.reports.size());  // the first member, then the archive given up
  EXPECT_EQ(kVerdictNotScanned, engine.reports.back().verdict);
  // Without the callback nothing sets the abort again, and the one left from the last report is
  // cleared when the next object begins.
  engine.answer = nullptr;
  EXPECT_EQ(kVerdictInfected, engine.Scan(folder / L"eicar.com").verdict);
}

}  // namespace

// The engine's tests run over its test build, which obeys the test switches.
int wmain(int argc, wchar_t** argv) {
  // Staging comes first, while the arguments still hold the test flags, which InitGoogleTest takes
  // out. A result other than -1 is the exit code to return; with -1 the tests run in this process.
  const int staged =
      zyntest::RunInStagedFolder(argc, argv, {L"testbuild\\SCAN.DLL", L"testbuild\\Wrapper.dll"});
  if (staged != -1) return staged;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
