// The scan-engine adapter over the real engine (SCAN.DLL, Wrapper.dll) in an engine folder of the
// test's own; the engine's test switches (Plugins\engine-test.ini) make it fail where needed.
#include "BDScanner.h"

#include <gtest/gtest.h>

#include <vector>

#include "BDScannerRegistry.h"
#include "EngineFixture.h"
#include "StagedFolder.h"
#include "ThreatScanner.h"

using enginetest::EicarBytes;
using enginetest::EngineFolder;

namespace {

// Holds its own copies of the texts, because the engine record only carries pointers and the tests
// read them after the scan has returned.
struct Seen {
  DWORD kind, verdict, action, threatFlag;
  std::wstring path, name, threat;
};

struct Context {
  std::vector<Seen> seen;
  int answer = 0;
};

// ScanFile takes no context, so what arrives here is the one given earlier to ApplyOptions. The
// three texts must not be null, since strings are built from them directly.
void Record(BDEngineResult* result, int* answer, void* context) {
  Context* self = static_cast<Context*>(context);
  self->seen.push_back(Seen{result->kind, result->verdict, result->action, result->threatFlag, result->path,
                            result->name, result->threat});
  // Other verdicts leave the answer as the adapter preset it, so a file reported again after
  // disinfection is not answered a second time.
  if (result->verdict == 3) *answer = self->answer;
}

// An adapter over an engine folder holding the default signatures.
class AdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.InstallDefaultSignatures();
    folder.Write(L"eicar.com", EicarBytes());
  }
  void TearDown() override {
    // The engine object goes before the engine itself. The pointer is null when a test has already
    // destroyed it or never created one.
    if (instance) adapter.DestroyInstance(instance);
    adapter.Uninitialize();
  }
  void Start() {
    ASSERT_EQ(0, adapter.Initialize());
    ASSERT_EQ(0, adapter.CreateInstance(&instance));
    // This record is a local, so the adapter has to keep the two function pointers and not the
    // record's address. The null text callback means that password requests go unanswered.
    const BDCallbacks callbacks{Record, nullptr};
    adapter.SetCallbacks(instance, &callbacks);
  }
  // Adds the section header itself, so callers pass only key=value lines. The tests write the
  // switches before Initialize.
  void Switches(const char* lines) {
    folder.Write(L"Plugins\\engine-test.ini", std::string("[Engine]\r\n") + lines);
  }

  // Must stay declared before the adapter, whose initializer reads the folder's path.
  EngineFolder folder;
  CBDScanner adapter{L"", folder.Path().c_str()};
  BDEngineInstance* instance = nullptr;
  Context context;
};

TEST_F(AdapterTest, StartsTheEngineAndScansFilesWithTranslatedResults) {
  // Shows that no cache exists yet, so the one found after Start must come from the start.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.Cache().c_str()));
  Start();
  EXPECT_FALSE(folder.Read(L"Plugins\\cache.000").empty());  // created, then built by the engine
  ASSERT_EQ(0, adapter.ApplyOptions(instance, &context));

  // The starting values differ from the expected ones where the adapter has to write (verdict 1
  // becomes 3), while 77 must survive because the flag belongs to the caller.
  BDScanResult result{1, 0, 77, _bstr_t(L"")};
  ASSERT_EQ(0, adapter.ScanFile(instance, (folder / L"eicar.com").c_str(), nullptr, 0, &result));
  EXPECT_EQ(3u, result.verdict);
  EXPECT_EQ(77u, result.flag);
  EXPECT_STREQ(L"EICAR-Test-File", static_cast<const wchar_t*>(result.threatName));
  ASSERT_EQ(1u, context.seen.size());
  // The callback answered 0, no action, so the threat is flagged as one the engine did nothing
  // about.
  EXPECT_EQ(1u, context.seen[0].threatFlag);
  EXPECT_EQ(folder / L"eicar.com", context.seen[0].name);

  // Without a result record (the file walk passes none).
  EXPECT_EQ(0, adapter.ScanFile(instance, (folder / L"eicar.com").c_str(), L"", 0, nullptr));
  EXPECT_EQ(0, adapter.ScanHandle(instance, nullptr, L"x", 0, &result));

  BDEngineDate date{};
  date.size = 40;
  EXPECT_EQ(0, adapter.GetSignatureInfo(instance, &date));
  EXPECT_EQ(2u, date.count);
  EXPECT_GE(date.year, 2000);
  EXPECT_EQ(40u, date.size);
  // Success is 1 here, while GetSignatureInfo above reports it as 0.
  EXPECT_EQ(1, adapter.GetUpdateTime(instance, &date));
}

// The first report has verdict 3 and draws answer 2, which bdcodes::Answer turns into the engine's
// 3. The second report comes with the threat flag cleared, the final verdict is 2 and the file's
// bytes equal the clean program again.
TEST_F(AdapterTest, ACallersDisinfectAnswerCleansAWin32File) {
  const std::string clean = "program " + std::string(500, 'p');
  folder.Write(L"w.exe", enginetest::WithPattern(clean, 100));
  Start();
  context.answer = 2;
  adapter.ApplyOptions(instance, &context);
  BDScanResult result{};
  ASSERT_EQ(0, adapter.ScanFile(instance, (folder / L"w.exe").c_str(), L"", 0, &result));
  EXPECT_EQ(2u, result.verdict);
  EXPECT_EQ(clean, folder.Read(L"w.exe"));
  ASSERT_EQ(2u, context.seen.size());
  EXPECT_EQ(0u, context.seen[1].threatFlag);
}

int g_passwordRequests = 0;

// Answers whatever is asked, but counts only requests of kind 0 for an archive password, so other
// texts cannot distort the count.
void GivePassword(int kind, int number, CString* text, int* answer, void*) {
  if (kind == 0 && number == kTextRequestArchivePassword) ++g_passwordRequests;
  *text = L"secret";
  *answer = 1;
}

// The engine asks the text callback for the password of an encrypted member. (The minizip build
// of this tree reads no encrypted members, so the member stays reported as encrypted.)
TEST_F(AdapterTest, EncryptedArchiveMembersAskTheTextCallback) {
  ASSERT_TRUE(enginetest::WriteZip(folder / L"locked.zip", {{"eicar.com", EicarBytes()}}, "secret"));
  Start();
  adapter.ApplyOptions(instance, &context);
  BDScanResult result{};
  adapter.ScanFile(instance, (folder / L"locked.zip").c_str(), L"", 0, &result);
  ASSERT_FALSE(context.seen.empty());
  EXPECT_EQ(6u, context.seen[0].verdict);
  // No text callback is set up to this point, so verdict 6 is reached without any request.
  EXPECT_EQ(0, g_passwordRequests);

  const BDCallbacks callbacks{Record, GivePassword};
  adapter.SetCallbacks(instance, &callbacks);
  adapter.ApplyOptions(instance, &context);
  adapter.ScanFile(instance, (folder / L"locked.zip").c_str(), L"", 0, &result);
  EXPECT_EQ(1, g_passwordRequests);
}

TEST_F(AdapterTest, OptionsReachTheEngine) {
  folder.Write(L"eicar.txt", EicarBytes());
  Start();
  EngineOptions options{};
  options.words[0] = 68;
  // With only com and exe listed, the same test bytes must give verdict 0 in eicar.txt and 3 in
  // eicar.com.
  options.texts[0] = L"com;exe";
  ASSERT_EQ(0, adapter.SetOptions(instance, &options));
  EngineOptions back{};
  adapter.GetOptions(instance, &back);
  EXPECT_STREQ(L"com;exe", static_cast<const wchar_t*>(back.texts[0]));
  ASSERT_EQ(0, adapter.ApplyOptions(instance, &context));
  BDScanResult result{};
  adapter.ScanFile(instance, (folder / L"eicar.txt").c_str(), L"", 0, &result);
  EXPECT_EQ(0u, result.verdict);  // not in the extension list
  adapter.ScanFile(instance, (folder / L"eicar.com").c_str(), L"", 0, &result);
  EXPECT_EQ(3u, result.verdict);

  // System areas need one of words 6 to 8.
  EXPECT_EQ(2, adapter.ScanSystemAreas(instance, 0, &context));
  // SetOptions alone is enough here: the system-area scan succeeds without another ApplyOptions in
  // between.
  options.words[6] = 1;
  adapter.SetOptions(instance, &options);
  EXPECT_EQ(0, adapter.ScanSystemAreas(instance, 0, &context));
  EXPECT_EQ(L"<System>", context.seen.back().path);
}

TEST_F(AdapterTest, CacheIsEmptiedWhenOlderThanUpdateTxtAndKeptOtherwise) {
  Start();
  const std::string built = folder.Read(L"Plugins\\cache.000");
  adapter.DestroyInstance(instance);
  // Keeps TearDown from destroying the same engine object twice.
  instance = nullptr;
  adapter.Uninitialize();

  // update.txt older: the cache stays as it is (a marker at its end would make the engine
  // rebuild it, so compare the whole file).
  folder.Write(L"Plugins\\update.txt", "x");
  folder.Touch(L"Plugins\\update.txt", -3600);
  folder.Touch(L"Plugins\\cache.000", 0);
  ASSERT_EQ(0, adapter.Initialize());
  EXPECT_EQ(built, folder.Read(L"Plugins\\cache.000"));
  adapter.Uninitialize();

  // update.txt newer: emptied, so the engine builds it again; a new signature file shows.
  folder.Write(L"Plugins\\more.ndb", "More:0:*:4d4f5245\n");
  // The stamps are ordered -7200 for the signature file, -60 for the cache and 0 for update.txt.
  // Only update.txt is newer than the cache, so the rebuild cannot be due to the date of the added
  // signature file.
  folder.Touch(L"Plugins\\more.ndb", -7200);
  folder.Touch(L"Plugins\\cache.000", -60);
  folder.Touch(L"Plugins\\update.txt", 0);
  ASSERT_EQ(0, adapter.Initialize());
  EXPECT_NE(built, folder.Read(L"Plugins\\cache.000"));
}

TEST_F(AdapterTest, EngineFailuresBecomeSmallCodes) {
  // The start: -1 with a cache present is 5 (deleted at the next reboot); other failures 2.
  folder.Write(L"Plugins\\cache.000", "old");
  Switches("InitResult=-1\r\n");
  EXPECT_EQ(5, adapter.Initialize());
  adapter.Uninitialize();
  Switches("InitResult=-2\r\n");
  EXPECT_EQ(2, adapter.Initialize());
  // After this failure the cache file is already gone when Initialize returns, whereas code 5 puts
  // the deletion off until the reboot.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.Cache().c_str()));
  adapter.Uninitialize();

  struct Case {
    const char* switches;
    int applyOptions, scanFile, systemAreas;
  };
  // One fault can show in one operation and not in the next. An engine exception during a file
  // scan gives 4 but a standard one gives 2; refusing option 43 makes ApplyOptions return 3, yet
  // the following scans still return 0; a callback failure is 3 from ApplyOptions and 4 from the
  // system-area scan.
  const Case cases[] = {
      {"ThrowOnScan=eicar.com\r\n", 0, 4, 0},
      {"ThrowOnScan=eicar.com\r\nThrowKind=std\r\n", 0, 2, 0},
      {"ThrowOnOption=43\r\n", 3, 0, 0},
      {"ThrowOnOption=80\r\n", 0, 0, 0},  // refused options leave the system-area scan running
      {"ThrowOnCallbacks=1\r\n", 3, 0, 4},
  };
  for (const Case& c : cases) {
    Switches(c.switches);
    // Each case starts the engine anew through its own adapter, after its switches are written;
    // the fixture's adapter has been uninitialized by then.
    CBDScanner scanner(L"", folder.Path().c_str());
    ASSERT_EQ(0, scanner.Initialize()) << c.switches;
    BDEngineInstance* block = nullptr;
    ASSERT_EQ(0, scanner.CreateInstance(&block));
    const BDCallbacks callbacks{Record, nullptr};
    scanner.SetCallbacks(block, &callbacks);
    EngineOptions options{};
    // Without one of words 6 to 8 the system-area scan would return 2 before it reached the fault
    // under test.
    options.words[6] = 1;
    scanner.SetOptions(block, &options);
    EXPECT_EQ(c.applyOptions, scanner.ApplyOptions(block, &context)) << c.switches;
    BDScanResult result{};
    EXPECT_EQ(c.scanFile, scanner.ScanFile(block, (folder / L"eicar.com").c_str(), L"", 0, &result))
        << c.switches;
    EXPECT_EQ(c.systemAreas, scanner.ScanSystemAreas(block, 0, &context)) << c.switches;
    // Aborting with no scan running counts as success.
    EXPECT_EQ(0, scanner.Abort(block));
    scanner.DestroyInstance(block);
    scanner.Uninitialize();
  }
}

// Values outside the known range fall back to 0, or to 1 for answers, which is also what answer 0
// becomes. Kind 2 turns into 3 only for names with an upper-case HKEY_ after the system prefix.
TEST(BDScannerCodes, TranslationsBetweenEngineAndCallers) {
  EXPECT_EQ(0u, bdcodes::Verdict(12));
  EXPECT_EQ(10u, bdcodes::Verdict(10));
  EXPECT_EQ(0u, bdcodes::Verdict(-1));
  EXPECT_EQ(0u, bdcodes::Action(9));
  EXPECT_EQ(7u, bdcodes::Action(7));
  EXPECT_EQ(0u, bdcodes::Kind(7, L"x"));
  EXPECT_EQ(3u, bdcodes::Kind(2, L"<System>=>HKEY_LOCAL_MACHINE\\Software=>v=>c:\\a.exe"));
  EXPECT_EQ(2u, bdcodes::Kind(2, L"<System>=>hkey_local_machine"));
  const int answers[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 5}, {4, 7}, {10, 10}, {5, 1}, {-1, 1}};
  for (const auto& a : answers) EXPECT_EQ(a[1], bdcodes::Answer(a[0])) << a[0];
}

TEST(BDScannerRegistry, RegistersOnceByCaseSensitiveName) {
  CBDScannerRegistry& registry = CBDScannerRegistry::Instance();
  EXPECT_EQ(1, registry.Register(L"RegistryTest", L"", L"C:\\"));
  EXPECT_EQ(0, registry.Register(L"RegistryTest", L"", L"D:\\"));
  EXPECT_NE(nullptr, registry.Lookup(L"RegistryTest"));
  EXPECT_EQ(nullptr, registry.Lookup(L"registrytest"));
  // Must run before "BD" is registered. It also proves that an early miss is not kept, since the
  // lookup after registration has to find the adapter.
  EXPECT_EQ(nullptr, GetBDScanner());
  EXPECT_EQ(1, registry.Register(L"BD", L"", L"C:\\"));
  EXPECT_EQ(registry.Lookup(L"BD"), GetBDScanner());
}

}  // namespace

// The adapter runs over the engine's test build, which obeys the test switches.
int wmain(int argc, wchar_t** argv) {
  const int staged = zyntest::RunInStagedFolder(
      argc, argv, {L"testbuild\\SCAN.DLL", L"testbuild\\Wrapper.dll", L"CrashReport.dll"});
  // A result of -1 means that this process should run the tests itself; any other value is already
  // the exit code.
  if (staged != -1) return staged;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
