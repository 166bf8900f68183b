// wlist.dll loaded by path as the suite loads it: the white cache keyed by content, kept in its
// database, the cloud query against a loopback server, its cancellation and a close during a
// query, and the false-alarm judge on signed and unsigned programs.
#include "LoopbackHttpServer.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

#include "BoundedText.h"
#include "TestFolder.h"
#include "WListApi.h"
#include "TestFiles.h"

namespace {

// Drives the library through its exported functions only, with a fresh fixture for each test. The
// fixture loads a private copy of the DLL and writes two small files whose MD5 keys are the
// constants here. Tests set the cloud address first, then create a cache, query records through it
// and close it. Records carry the state between calls: a query fills them in, and a cloud query
// takes the same records in a batch and updates their verdicts. Where a server is needed, it runs
// inside the test process.
constexpr char kCleanMd5[] = "c6ec224dfc3c71083e6c7754b3dcd6ac";  // "clean program content"
constexpr char kUnknownMd5[] = "0cd0d15ccb1e11b69f435cf44bd7d229";  // "unknown program content"

// Writes the file; its path.
std::wstring WriteFile(const std::wstring& path, const std::string& content) {
  zyntest::WriteBytes(path, content);
  return path;
}

std::wstring Widen(const char* text) { return std::wstring(text, text + strlen(text)); }

// Turns 32 hex digits into 16 bytes, two digits at a time and in the order written: kCleanMd5
// starts with c6ec, so key[0] is 0xC6 and key[1] is 0xEC.
void KeyFromHex(const char* hex, BYTE (&key)[16]) {
  for (int i = 0; i < 16; ++i) key[i] = static_cast<BYTE>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
}

// wlist.dll copied into a folder of its own, so that its wlist.ini is this test's alone.
class WListLibrary {
 public:
  WListLibrary() : m_folder(TempFolder(L"wlist-lib")) {
    CopyFileW(L"wlist.dll", (m_folder + L"\\wlist.dll").c_str(), FALSE);
    // Loaded by its full path, so that the copy is the module that runs: the library looks for
    // wlist.ini in the folder of its own module.
    m_module = LoadLibraryW((m_folder + L"\\wlist.dll").c_str());
    Bind(create, "AVCacheCreate");
    Bind(close, "AVCacheClose");
    Bind(query, "AVCacheQuery");
    Bind(netQuery, "AVNetQuery");
    Bind(cancel, "AVNetQueryCancel");
    Bind(insert, "AVInsertWhite");
    Bind(remove, "AVDeleteWhite");
    Bind(judgeCreate, "MisKillCreate");
    Bind(judge, "MisKillJudgeWhite");
    Bind(judgeClose, "MisKillClose");
  }
  ~WListLibrary() { FreeLibrary(m_module); }

  // Must run before create, because AVCacheCreate reads the address from the file and passes it to
  // the new cache.
  void ConfigureCloud(const std::wstring& url) {
    WritePrivateProfileStringW(L"Cloud", L"Url", url.c_str(), (m_folder + L"\\wlist.ini").c_str());
  }

  bool loaded() const { return m_module != nullptr && create && judgeClose; }

  PFN_AVCacheCreate create = nullptr;
  PFN_AVCacheClose close = nullptr;
  PFN_AVCacheQuery query = nullptr;
  PFN_AVNetQuery netQuery = nullptr;
  PFN_AVNetQueryCancel cancel = nullptr;
  PFN_AVInsertWhite insert = nullptr;
  PFN_AVDeleteWhite remove = nullptr;
  PFN_MisKillCreate judgeCreate = nullptr;
  PFN_MisKillJudgeWhite judge = nullptr;
  PFN_MisKillClose judgeClose = nullptr;

 private:
  template <typename T>
  void Bind(T& entry, const char* name) {
    // An export that is not found leaves the pointer null. The step through void* converts between
    // unrelated function pointer types without a compiler warning.
    entry = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m_module, name)));
  }
  std::wstring m_folder;
  HMODULE m_module = nullptr;
};

// The defaults are a lifetime of seven days (7 * 86400 = 604800 seconds) and a size limit of 100
// MiB (100 * 1048576 = 0x6400000 bytes). Tests pass other values to reach the expiry and size
// rules.
WListCacheCreateBlock Block(const std::wstring& database, DWORD lifetime = 604800,
                            DWORD maxSize = 0x6400000) {
  WListCacheCreateBlock block{};
  block.cbSize = sizeof(block);
  CopyBoundedText(block.szProductTag, L"ZynVG");
  CopyBoundedText(block.szCallerTag, L"ZynRP");
  block.dwMaxFileSize = maxSize;
  block.dwLifetimeSeconds = lifetime;
  CopyBoundedText(block.szDatabasePath, database.c_str());
  block.dwTimeoutMs = 60000;
  block.dwCloudEnabled = 1;
  return block;
}

// Everything but the size and the path starts at zero, hFile included; a test that wants the file
// read through its own handle sets it afterwards.
WListQueryRecord Record(const std::wstring& path) {
  WListQueryRecord record{};
  record.cbSize = sizeof(record);
  CopyBoundedText(record.szPath, path.c_str());
  return record;
}

class WListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test's body from running, so no test calls through a null
    // pointer when the library did not load.
    ASSERT_TRUE(lib.loaded());
    files = TempFolder(L"wlist-files");
    database = files + L"\\wlistdb.db";
    clean = WriteFile(files + L"\\clean.exe", "clean program content");
    unknown = WriteFile(files + L"\\unknown.exe", "unknown program content");
  }

  // Queries one file; EXPECTs the answer and gives back the record.
  WListQueryRecord Query(DWORD cache, const std::wstring& path) {
    WListQueryRecord record = Record(path);
    EXPECT_TRUE(lib.query(cache, &record)) << "query " << GetLastError();
    return record;
  }

  WListLibrary lib;
  std::wstring files, database, clean, unknown;
};

TEST_F(WListTest, KnowsFilesByContentAndKeepsThemInItsDatabase) {
  lib.ConfigureCloud(L"");
  WListCacheCreateBlock block = Block(database);
  DWORD cache = lib.create(&block);
  ASSERT_NE(0u, cache);
  BYTE key[16];
  KeyFromHex(kCleanMd5, key);
  EXPECT_EQ(1u, lib.insert(cache, key, 1));

  // The same bytes under another name and extension: both paths must be found from the one key
  // inserted above.
  const std::wstring renamed = WriteFile(files + L"\\other-name.doc", "clean program content");
  for (const std::wstring& path : {clean, renamed}) {
    const WListQueryRecord record = Query(cache, path);
    EXPECT_EQ(1u, record.dwFound);
    EXPECT_EQ(1u, record.dwVerdict);
    EXPECT_EQ(0u, record.dwCloud);
  }
  const WListQueryRecord other = Query(cache, unknown);
  EXPECT_EQ(0u, other.dwFound);
  EXPECT_EQ(0u, other.dwVerdict);
  EXPECT_EQ(0u, other.dwCloud);  // no cloud server configured
  ASSERT_TRUE(lib.close(cache));
  // The first close took the handle out of the table, so the second finds nothing to close.
  EXPECT_FALSE(lib.close(cache));

  // A new cache on the same database still knows the file, read through the caller's handle.
  cache = lib.create(&block);
  ASSERT_NE(0u, cache);
  WListQueryRecord record = Record(clean);
  record.hFile = CreateFileW(clean.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             0, nullptr);
  // Moved off the start on purpose. The verdict below can only match if the whole content is
  // hashed, and the position must be back at 5 afterwards.
  SetFilePointer(record.hFile, 5, nullptr, FILE_BEGIN);
  ASSERT_TRUE(lib.query(cache, &record));
  EXPECT_EQ(1u, record.dwVerdict);
  EXPECT_EQ(5u, SetFilePointer(record.hFile, 0, nullptr, FILE_CURRENT));  // its position kept
  CloseHandle(record.hFile);

  // The result is the number of keys removed; the query after it shows that the entry no longer
  // answers.
  EXPECT_EQ(1u, lib.remove(cache, key, 1));
  EXPECT_EQ(0u, Query(cache, clean).dwFound);
  lib.close(cache);
}

TEST_F(WListTest, AsksTheCloudAboutUnknownFilesAndRemembersTheAnswer) {
  // The server names only the clean file, whatever it is asked, so the unknown one stays without a
  // verdict.
  LoopbackHttpServer server([](const std::string&) { return std::string(kCleanMd5) + " 1\n"; });
  lib.ConfigureCloud(server.Url());
  WListCacheCreateBlock block = Block(database);
  const DWORD cache = lib.create(&block);
  ASSERT_NE(0u, cache);

  // Neither file is in the new database, so both records come back marked for the cloud and can go
  // into the batch as they are.
  WListQueryRecord a = Query(cache, clean), b = Query(cache, unknown);
  EXPECT_EQ(0u, a.dwFound);
  EXPECT_EQ(1u, a.dwCloud);
  EXPECT_EQ(1u, b.dwCloud);
  WListQueryRecord* batch[] = {&a, &b};
  ASSERT_TRUE(lib.netQuery(cache, batch, 2)) << GetLastError();
  EXPECT_EQ(1u, a.dwVerdict);
  EXPECT_EQ(0u, b.dwVerdict);
  // Two records but one request: the batch travels in a single body that holds both keys.
  ASSERT_EQ(1u, server.Bodies().size());
  EXPECT_NE(std::string::npos, server.Bodies()[0].find(kCleanMd5));
  EXPECT_NE(std::string::npos, server.Bodies()[0].find(kUnknownMd5));

  // Both answers are cached: the white one and the one without a verdict.
  const WListQueryRecord again = Query(cache, clean);
  EXPECT_EQ(1u, again.dwFound);
  EXPECT_EQ(1u, again.dwVerdict);
  EXPECT_EQ(0u, again.dwCloud);
  EXPECT_EQ(0u, Query(cache, unknown).dwCloud);
  lib.close(cache);

  // With a lifetime of 0 every cloud answer is out of date at once and asked again.
  WListCacheCreateBlock shortLived = Block(database, 0);
  const DWORD stale = lib.create(&shortLived);
  const WListQueryRecord old = Query(stale, clean);
  EXPECT_EQ(1u, old.dwFound);
  EXPECT_EQ(0u, old.dwVerdict);
  EXPECT_EQ(1u, old.dwCloud);
  lib.close(stale);
}

TEST_F(WListTest, AnUnreachableCloudGivesNoVerdict) {
  // A port that was just free: nobody listens there.
  WSADATA data;
  // No LoopbackHttpServer lives in this test to start Winsock, so the test starts it itself for
  // the socket it probes with.
  ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
  SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  const unsigned short port = LoopbackHttpServer::BindLoopback(probe);
  closesocket(probe);
  WSACleanup();
  ASSERT_NE(0, port);
  // Three ways to have no cloud: a port without a listener, a scheme other than http, and no
  // address at all. Each must make the query fail.
  for (const std::wstring& url : {L"http://127.0.0.1:" + std::to_wstring(port) + L"/q",
                                  std::wstring(L"ftp://127.0.0.1/q"), std::wstring()}) {
    lib.ConfigureCloud(url);
    WListCacheCreateBlock block = Block(database);
    const DWORD cache = lib.create(&block);
    ASSERT_NE(0u, cache);
    WListQueryRecord record = Query(cache, clean);
    // A value no answer would give, so that the zero checked below proves that the failed query
    // cleared the verdict.
    record.dwVerdict = 7;
    WListQueryRecord* batch[] = {&record};
    EXPECT_FALSE(lib.netQuery(cache, batch, 1)) << std::string(url.begin(), url.end());
    EXPECT_EQ(0u, record.dwVerdict);
    lib.close(cache);
  }
}

TEST_F(WListTest, ACloudQueryEndsWhenCancelledOrClosedFromAnotherThread) {
  LoopbackHttpServer server([](const std::string&) { return std::string(kCleanMd5) + " 1\n"; });
  lib.ConfigureCloud(server.Url());
  // The first round cancels the query and leaves the cache open; the second closes the cache under
  // the running query.
  for (bool closeIt : {false, true}) {
    WListCacheCreateBlock block = Block(database);
    const DWORD cache = lib.create(&block);
    ASSERT_NE(0u, cache);
    WListQueryRecord record = Query(cache, clean);
    server.Hold();
    // The event is reset by hand and would still be set from the round before, which would let the
    // wait below pass before this round's request arrived.
    ResetEvent(server.Received());
    BOOL answered = TRUE;
    DWORD error = 0;
    std::thread asker([&] {
      WListQueryRecord* batch[] = {&record};
      answered = lib.netQuery(cache, batch, 1);
      // The last error belongs to the thread, so it has to be read here and not after the join.
      error = GetLastError();
    });
    // Waits until the server has the whole request, so that the cancel or close meets a query that
    // is really in progress.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(server.Received(), 30000));
    if (closeIt)
      EXPECT_TRUE(lib.close(cache));
    else
      lib.cancel(cache);
    // Joined while the server still holds its answer: the query can only have ended through the
    // cancel or close, not because a reply came.
    asker.join();
    server.Release();
    EXPECT_FALSE(answered);
    EXPECT_EQ(static_cast<DWORD>(ERROR_CANCELLED), error);
    EXPECT_EQ(0u, record.dwVerdict);
    if (closeIt) {
      EXPECT_FALSE(lib.query(cache, &record));  // the handle is gone
    } else {
      EXPECT_EQ(0u, Query(cache, clean).dwFound);  // a cancelled answer is not cached
      lib.close(cache);
    }
  }
}

TEST_F(WListTest, RefusesWhatIsNotItsOwn) {
  lib.ConfigureCloud(L"");
  WListCacheCreateBlock block = Block(database);
  // A size other than that of the structure marks a block the library does not know, and no cache
  // is made from it.
  block.cbSize = 2000;
  EXPECT_EQ(0u, lib.create(&block));
  EXPECT_EQ(0u, lib.create(nullptr));
  WListCacheCreateBlock tiny = Block(database, 604800, 10);  // files above 10 bytes are not read
  const DWORD cache = lib.create(&tiny);
  ASSERT_NE(0u, cache);
  // The content is 21 bytes long, over the limit of 10. The query itself succeeds, but the file is
  // neither found nor marked for the cloud.
  const WListQueryRecord big = Query(cache, clean);
  EXPECT_EQ(0u, big.dwFound);
  EXPECT_EQ(0u, big.dwCloud);

  WListQueryRecord record = Record(clean);
  record.cbSize = 500;
  EXPECT_FALSE(lib.query(cache, &record));
  WListQueryRecord missing = Record(files + L"\\missing.exe");
  EXPECT_FALSE(lib.query(cache, &missing));
  EXPECT_FALSE(lib.query(cache, nullptr));
  record = Record(clean);
  // A handle that create did not give out; the record is valid, so only the handle can be the
  // reason for the refusal.
  EXPECT_FALSE(lib.query(cache + 999, &record));
  WListQueryRecord* batch[] = {nullptr};
  EXPECT_FALSE(lib.netQuery(cache, batch, 1));
  EXPECT_FALSE(lib.netQuery(cache, nullptr, 3));
  BYTE key[16] = {};
  EXPECT_EQ(0u, lib.insert(cache + 999, key, 1));
  EXPECT_EQ(0u, lib.insert(cache, nullptr, 1));
  // Cancel has no result to check; the call only has to return with an unknown handle.
  lib.cancel(cache + 999);
  lib.close(cache);
}

TEST_F(WListTest, TheJudgeTakesSignedProgramsForFalseAlarms) {
  const DWORD judge = lib.judgeCreate(1);
  ASSERT_NE(0u, judge);
  EXPECT_TRUE(lib.judge(judge, Widen(ZYN_WLIST_FIXTURES "\\signed.exe").c_str()));
  EXPECT_FALSE(lib.judge(judge, Widen(ZYN_WLIST_FIXTURES "\\unsigned.exe").c_str()));
  // This file holds plain text and no signature, so the judge must not take it for a false alarm.
  EXPECT_FALSE(lib.judge(judge, clean.c_str()));
  EXPECT_FALSE(lib.judge(judge + 1, Widen(ZYN_WLIST_FIXTURES "\\signed.exe").c_str()));
  EXPECT_FALSE(lib.judge(judge, nullptr));
  lib.judgeClose(judge);
  // The same path was accepted above; after judgeClose the handle alone makes the answer FALSE.
  EXPECT_FALSE(lib.judge(judge, Widen(ZYN_WLIST_FIXTURES "\\signed.exe").c_str()));
  EXPECT_EQ(0u, lib.judgeCreate(2));
}

}  // namespace
