// The trust check and the signer details. Wine's WinTrust accepts every certificate and has no
// catalogues, so the mapping of its answers is tested with a stand-in WINTRUST.DLL that a staged
// copy of this test loads from its own folder (ZBTrustStandIn runs there only).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "PeFixture.h"
#include "ZBMakerSignature.h"
#include "ZBPEInfo.h"
#include "ZBSignerCache.h"
#include "ZBTestKey.h"
#include "ZBTestSupport.h"
#include "ZynHandle.h"

using namespace zbtest;

namespace {

// Cuts at the last backslash and drops it, so callers add their own: "C:\t\a.exe" gives "C:\t".
std::wstring ModuleFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  return folder.substr(0, folder.rfind(L'\\'));
}

// The running test program doubles as the file to check: it certainly exists and carries no
// signature.
std::wstring ModulePath() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// The variable is set by RunStaged and inherited by the staged copy, so it tells the copy which
// group of tests it was started for.
bool InStandIn(const char* scenario) {
  const char* value = std::getenv("ZYN_FAKE_TRUST");
  return value && std::string(value) == scenario;
}

// An empty value removes the variable, since SetEnvironmentVariableW deletes on null.
void SetVariable(const wchar_t* name, const std::wstring& value) {
  SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
}

// A folder of its own holding a copy of this test and the runtime DLLs, and, when asked,
// the stand-in WinTrust; runs the copy with the tests of `filter` and answers its exit code.
DWORD RunStaged(bool withStandIn, const char* scenario, const wchar_t* filter) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The process id keeps simultaneous runs apart, and the scenario separates the two runs of one
  // process.
  const std::wstring folder = std::wstring(temp) + L"zbtrust_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                              std::wstring(scenario, scenario + strlen(scenario));
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring bin = ModuleFolder();
  // The copy's name must match the one in the registry path below, or the override would not apply
  // to it.
  std::vector<std::pair<std::wstring, std::wstring>> copies = {{ModulePath(), folder + L"\\zb_trust_staged.exe"}};
  for (const wchar_t* dll : {L"libgcc_s_dw2-1.dll", L"libstdc++-6.dll", L"libwinpthread-1.dll"})
    copies.push_back({bin + L"\\" + dll, folder + L"\\" + dll});
  // Renamed on copying, so that a load of WINTRUST.DLL finds it in the program's folder.
  if (withStandIn) copies.push_back({bin + L"\\zb_fakewintrust.dll", folder + L"\\WINTRUST.DLL"});
  for (const auto& c : copies) EXPECT_TRUE(CopyFileW(c.first.c_str(), c.second.c_str(), FALSE)) << Utf8(c.first);

  // Wine takes a DLL from the program's folder before its own only when an override allows it.
  const std::wstring overrides = L"Software\\Wine\\AppDefaults\\zb_trust_staged.exe\\DllOverrides";
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, overrides.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  // "native,builtin" prefers the DLL in the folder. "native" alone rules out Wine's own, and with
  // no copy in the folder the load fails, which is what the "missing" run needs.
  const std::wstring mode = withStandIn ? L"native,builtin" : L"native";
  RegSetValueExW(key, L"wintrust", 0, REG_SZ, reinterpret_cast<const BYTE*>(mode.c_str()),
                 static_cast<DWORD>((mode.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  // Set in this process because the child gets its environment by inheritance; it is removed again
  // once the child has ended.
  SetVariable(L"ZYN_FAKE_TRUST", std::wstring(scenario, scenario + strlen(scenario)));
  // Kept in a string of its own because CreateProcessW may write to the command line it is given.
  std::wstring command = L"\"" + folder + L"\\zb_trust_staged.exe\" --gtest_filter=" + filter;
  STARTUPINFOW startup = {sizeof startup};
  PROCESS_INFORMATION process = {};
  // Stays in place if the copy cannot be started, so the caller's comparison with 0 fails.
  DWORD code = 0xFFFF;
  if (CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup, &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  // Undone only after the child has exited: until then it may still need the override and its
  // files are in use.
  RegDeleteKeyW(HKEY_CURRENT_USER, overrides.c_str());
  SetVariable(L"ZYN_FAKE_TRUST", L"");
  for (const auto& c : copies) DeleteFileW(c.second.c_str());
  // Works only on an empty folder, so it comes after the copies are deleted.
  RemoveDirectoryW(folder.c_str());
  return code;
}

// Having no signature is a result, not an error: both calls succeed and reach ZBSTATE_DONE, with
// status 0, isSigned 0 and no names.
TEST(ZBTrust, UnsignedFileWithTheSystemWinTrust) {
  ZBPEInfo info;
  ZBTrustInfo trust = {};
  ASSERT_TRUE(info.VerifyTrust(ModulePath().c_str(), nullptr, &trust)) << Utf8(LastError().line);
  EXPECT_EQ(ZBSTATE_DONE, trust.state);
  EXPECT_EQ(0u, trust.status);
  EXPECT_EQ(nullptr, info.CatalogFile());
  ZBSignerInfo signer = {};
  ASSERT_TRUE(info.GetSignerInfo(FALSE, ModulePath().c_str(), &signer)) << Utf8(LastError().line);
  EXPECT_EQ(ZBSTATE_DONE, signer.state);
  EXPECT_EQ(0u, signer.isSigned);
  EXPECT_EQ(nullptr, signer.subject);
}

// Starts the two staged runs and takes each one's exit code as its verdict: Google Test's runner
// returns 0 when no test failed. The skip keeps a copy from staging further copies.
TEST(ZBTrust, StandInWinTrust) {
  if (std::getenv("ZYN_FAKE_TRUST")) GTEST_SKIP() << "inside the staged copy";
  EXPECT_EQ(0u, RunStaged(true, "standin", L"ZBTrustStandIn.*"));
  EXPECT_EQ(0u, RunStaged(false, "missing", L"ZBTrustMissing.*"));
}

class ZBTrustStandIn : public testing::Test {
 protected:
  void SetUp() override {
    if (!InStandIn("standin")) GTEST_SKIP() << "runs in the staged copy";
  }
  void TearDown() override {
    SetVariable(L"ZYN_FAKE_WVT_RESULT", L"");
    SetVariable(L"ZYN_FAKE_CATALOG", L"");
    SetVariable(L"ZYN_FAKE_HASH_SIZE", L"");
  }
};

TEST_F(ZBTrustStandIn, AuthenticodeResults) {
  struct Case {
    const wchar_t* result;
    DWORD before;
    DWORD after;
  } cases[] = {
      // clang-format off
      {L"0",        0x10, 0x13},  // verified
      {L"800B0102", 0x02, 0x01},  // chain errors: signed, not verified
      {L"800B0109", 0x12, 0x11},
      {L"800B0114", 0x00, 0x01},
      {L"80096010", 0x03, 0x01},  // bad digest
      {L"800B0101", 0x01, 0x02},  // expired
      {L"800B0100", 0x30, 0x30},  // no signature: unchanged
      {L"800B0115", 0x01, 0x01},
      {L"80004005", 0x00, 0x00},
      // clang-format on
  };
  // One collector serves every case, so nothing of an earlier answer may show in a later one.
  ZBPEInfo info;
  for (const Case& c : cases) {
    SetVariable(L"ZYN_FAKE_WVT_RESULT", c.result);
    ZBTrustInfo trust = {0, c.before};
    ASSERT_TRUE(info.VerifyTrust(ModulePath().c_str(), nullptr, &trust)) << Utf8(LastError().line);
    EXPECT_EQ(c.after, trust.status) << Utf8(c.result);
    EXPECT_EQ(ZBSTATE_DONE, trust.state);
  }
}

TEST_F(ZBTrustStandIn, CatalogueHit) {
  const std::wstring catalogue = ModuleFolder() + L"\\system.cat";
  // Would set the Authenticode bits if that check ran. The exact comparison below shows that a
  // catalogue hit ends the matter first.
  SetVariable(L"ZYN_FAKE_WVT_RESULT", L"0");
  SetVariable(L"ZYN_FAKE_CATALOG", catalogue);
  for (const wchar_t* hashSize : {L"14", L"64"}) {  // a hash larger than the first buffer
    SetVariable(L"ZYN_FAKE_HASH_SIZE", hashSize);
    ZBPEInfo info;
    ZBTrustInfo trust = {};
    ASSERT_TRUE(info.VerifyTrust(ModulePath().c_str(), nullptr, &trust)) << Utf8(LastError().line);
    EXPECT_EQ(DWORD(ZBTRUST_CATALOG), trust.status) << "the Authenticode check does not run";
    ASSERT_NE(nullptr, info.CatalogFile());
    EXPECT_EQ(catalogue, info.CatalogFile());
  }
}

// The catalogue hash covers the whole file wherever the reads before it left the file pointer.
TEST_F(ZBTrustStandIn, CatalogueHashCoversTheWholeFile) {
  TempFile subject(ReadWholeFile(ModuleFolder() + L"\\libwinpthread-1.dll"), L".dll");
  SetVariable(L"ZYN_FAKE_CATALOG", ModuleFolder() + L"\\system.cat");
  ZBPEInfo collector;
  ZBPEINFO info = {};
  info.size = ZBPEINFO::kFullSize;
  // Asks for the header fields and the file's MD5 together with the trust check, so the file gets
  // read for other purposes within the same call.
  ASSERT_TRUE(collector.GetInfo(subject.Path().c_str(), &info, ZBPEI_LOW_HALF | ZBPEI_TRUST | ZBPEI_FILE_MD5))
      << Utf8(LastError().line);
  EXPECT_EQ(DWORD(ZBTRUST_CATALOG), info.trust.status & ZBTRUST_CATALOG) << "after the whole-file digest";
  info.Free();
  ZynKernelHandle file(
      CreateFileW(subject.Path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(file.IsValid());
  // A hash taken from here would miss the first 100 bytes and belong to no catalogue entry.
  SetFilePointer(file.Get(), 100, nullptr, FILE_BEGIN);
  ZBTrustInfo trust = {};
  // With no path given, the open handle alone has to be enough.
  EXPECT_TRUE(collector.VerifyTrust(nullptr, file.Get(), &trust)) << Utf8(LastError().line);
  EXPECT_EQ(DWORD(ZBTRUST_CATALOG), trust.status & ZBTRUST_CATALOG) << "from a handle read before";
}

// Signer details of a catalogue hit come from the catalogue file and are cached by its path.
TEST_F(ZBTrustStandIn, CatalogueSignerIsCached) {
  TempFile subject(ReadWholeFile(ModuleFolder() + L"\\libwinpthread-1.dll"), L".dll");
  const std::wstring catalogue = ModuleFolder() + L"\\cached.cat";
  // The signer's details are read from this path, so a file must exist there. It is only a copy of
  // a DLL, which still gives a finished record to cache.
  ASSERT_TRUE(CopyFileW(subject.Path().c_str(), catalogue.c_str(), FALSE));
  SetVariable(L"ZYN_FAKE_CATALOG", catalogue);
  ZBSignerInfo cached = {};
  // Shows that the hit further down comes from GetInfo and was not there before.
  EXPECT_FALSE(ZBSignerCache::Instance().Lookup(catalogue.c_str(), &cached));
  ZBPEInfo collector;
  ZBPEINFO info = {};
  info.size = ZBPEINFO::kFullSize;
  ASSERT_TRUE(collector.GetInfo(subject.Path().c_str(), &info, ZBPEI_TRUST | ZBPEI_SIGNER)) << Utf8(LastError().line);
  EXPECT_TRUE(ZBPEInfoHasResult(&info, ZBPEI_TRUST | ZBPEI_SIGNER));
  EXPECT_EQ(DWORD(ZBTRUST_CATALOG), info.trust.status & ZBTRUST_CATALOG);
  EXPECT_EQ(ZBSTATE_DONE, info.signer.state);
  // Released before the lookup, so the cached record must stand on its own memory.
  info.Free();
  EXPECT_TRUE(ZBSignerCache::Instance().Lookup(catalogue.c_str(), &cached)) << "cached under the catalogue's path";
  EXPECT_EQ(ZBSTATE_DONE, cached.state);
  // The checked file's own path must not become a key, since other files may share the same
  // catalogue.
  EXPECT_FALSE(ZBSignerCache::Instance().Lookup(subject.Path().c_str(), &cached));
  // Lookup hands out a copy that the caller has to free.
  cached.Free();
  DeleteFileW(catalogue.c_str());
}

// The same file gets opposite answers. With an expired signature the valid maker resource decides
// and the file is accepted; with a verified one the resource no longer counts, and the file is
// refused because no maker's name is found.
TEST_F(ZBTrustStandIn, ExpiredSignatureLeavesTheDecisionToTheMakerResource) {
  TempFile file(MakerSignedImage(), L".exe");
  DWORD byAuthenticode = 7;
  SetVariable(L"ZYN_FAKE_WVT_RESULT", L"800B0101");
  EXPECT_TRUE(IsFileSignedByMaker(file.Path().c_str(), &byAuthenticode));
  EXPECT_EQ(0u, byAuthenticode);
  // A verified signature decides by its signer: here it has none that is the maker.
  SetVariable(L"ZYN_FAKE_WVT_RESULT", L"0");
  EXPECT_FALSE(IsFileSignedByMaker(file.Path().c_str(), &byAuthenticode));
  EXPECT_EQ(0u, byAuthenticode);
}

TEST(ZBTrustMissing, EveryCheckTriesToLoadAgain) {
  if (!InStandIn("missing")) GTEST_SKIP() << "runs in the staged copy";
  ZBPEInfo info;
  // The second round shows that a failed load is not remembered as done: it must fail with the
  // same error instead of going on without the DLL.
  for (int attempt = 0; attempt < 2; ++attempt) {
    ZBTrustInfo trust = {};
    EXPECT_FALSE(info.VerifyTrust(ModulePath().c_str(), nullptr, &trust));
    EXPECT_EQ(ZBE_SYS, LastError().kind);
    // Position 0 means the message begins with this text; whatever follows is left open.
    EXPECT_EQ(0u, LastError().message.find(L"装载WinTrust.dll失败")) << Utf8(LastError().message);
  }
}

}  // namespace

namespace {

// The cache keeps its entries sorted by path (case-sensitive) and the first record of a path.
TEST(ZBSignerCache, SortedDeepCopies) {
  ZBSignerCache& cache = ZBSignerCache::Instance();
  // The cache is shared by the whole process, so these tests use path prefixes of their own.
  const std::wstring prefix = L"C:\\cache_test\\";
  // Inserted out of order, with "m.cat" and "M.cat" side by side: they must remain two entries.
  for (const wchar_t* name : {L"m.cat", L"a.cat", L"z.cat", L"M.cat", L"b.cat"}) {
    ZBSignerInfo signer = {};
    signer.state = ZBSTATE_DONE;
    signer.subject = ZBStrDup(name);
    cache.Insert((prefix + name).c_str(), signer);
    // Freed straight after Insert; the lookups below succeed only if the cache made its own copy
    // of the strings.
    signer.Free();
  }
  ZBSignerInfo again = {};
  again.subject = ZBStrDup(L"replacement");
  // A second record for a known path is ignored: the loop below still finds "a.cat" as the
  // subject, not "replacement".
  cache.Insert((prefix + L"a.cat").c_str(), again);
  again.Free();
  for (const wchar_t* name : {L"a.cat", L"b.cat", L"M.cat", L"m.cat", L"z.cat"}) {
    ZBSignerInfo found = {};
    ASSERT_TRUE(cache.Lookup((prefix + name).c_str(), &found)) << Utf8(name);
    EXPECT_EQ(std::wstring(name), found.subject);
    found.Free();
  }
  ZBSignerInfo missing = {};
  // Differs from a stored path only in case, so it must miss.
  EXPECT_FALSE(cache.Lookup((prefix + L"A.cat").c_str(), &missing));
}

}  // namespace

namespace {

// 4 threads with 300 paths each make 1200 entries.
constexpr int kThreads = 4, kEach = 300;

// Inserts a path and reads it straight back while the other threads do the same. A missing or
// foreign record ends the thread with code 1, which the main thread turns into a test failure.
DWORD WINAPI InsertAndLookUp(void* arg) {
  // The number travels in the pointer itself, so no memory has to outlive CreateThread.
  const int thread = static_cast<int>(reinterpret_cast<INT_PTR>(arg));
  for (int i = 0; i < kEach; ++i) {
    // The counter comes before the thread number, so the threads' paths interleave in sorted order
    // ("17_0", "17_1") and their insertions land next to one another.
    const std::wstring path = L"C:\\threads\\" + std::to_wstring(i) + L"_" + std::to_wstring(thread) + L".cat";
    ZBSignerInfo signer = {};
    signer.subject = ZBStrDup(path.c_str());
    ZBSignerCache::Instance().Insert(path.c_str(), signer);
    signer.Free();
    ZBSignerInfo found = {};
    if (!ZBSignerCache::Instance().Lookup(path.c_str(), &found) || path != found.subject) return 1;
    found.Free();
  }
  return 0;
}

// Threads inserting and looking up at once find every entry afterwards, each intact.
TEST(ZBSignerCache, ConcurrentUse) {
  HANDLE threads[kThreads];
  for (int t = 0; t < kThreads; ++t)
    threads[t] =
        CreateThread(nullptr, 0, InsertAndLookUp, reinterpret_cast<void*>(static_cast<INT_PTR>(t)), 0, nullptr);
  // Waits for all the threads, so the exit codes are final and the second pass below reads a cache
  // nobody is changing.
  WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
  for (HANDLE h : threads) {
    // Starts as a failure, so an exit code that cannot be read counts as one.
    DWORD code = 1;
    GetExitCodeThread(h, &code);
    EXPECT_EQ(0u, code);
    CloseHandle(h);
  }
  // A thread's own lookup came right after its insert. This pass shows that later insertions
  // neither lost nor mixed up the earlier entries.
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kEach; ++i) {
      const std::wstring path = L"C:\\threads\\" + std::to_wstring(i) + L"_" + std::to_wstring(t) + L".cat";
      ZBSignerInfo found = {};
      ASSERT_TRUE(ZBSignerCache::Instance().Lookup(path.c_str(), &found)) << Utf8(path);
      EXPECT_EQ(path, found.subject);
      found.Free();
    }
  }
}

}  // namespace
