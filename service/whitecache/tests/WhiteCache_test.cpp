// The white cache over a real encrypted database file.
#include "WhiteCache.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Md5Key.h"
#include "StagedFolder.h"

namespace {

const std::string kPassPhrase = "Test#Key10";

// A second connection to the database, as an outside reader would make it.
class Database {
 public:
  // The key is set right after opening and before any statement, since the first read of the file
  // already needs it. A wrong phrase is not noticed here; it shows later as an error from Exec or
  // "" from Value.
  Database(const std::wstring& path, const std::string& phrase) {
    sqlite3_open16(path.c_str(), &m_db);
    sqlite3_key(m_db, phrase.data(), static_cast<int>(phrase.size()));
  }
  ~Database() { sqlite3_close(m_db); }
  int Exec(const std::string& sql) { return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr); }
  // The first column of the first row as text; "" when there is none.
  std::string Value(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    std::string value;
    // The text belongs to the statement, so it is copied before sqlite3_finalize frees it. When
    // preparing fails, statement stays null, which sqlite3_finalize accepts.
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr)
      value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return value;
  }
  // The leading "0" keeps std::stoi from throwing on an empty Value: "" gives 0 and "2" is read as
  // "02", still 2. A failing query therefore counts as no rows.
  int Rows() { return std::stoi("0" + Value("SELECT count(*) FROM WhiteCache")); }

 private:
  sqlite3* m_db = nullptr;
};

class WhiteCacheTest : public ::testing::Test {
 protected:
  std::wstring DbPath() const { return folder_ / L"wcachedb.db"; }
  // The result of Open is dropped, so the caller gets a cache even when the database could not be
  // used. Destroying the returned pointer ends a run and writes what is still queued, which is why
  // the tests scope it.
  std::unique_ptr<CWhiteCache> OpenCache(const std::string& phrase = kPassPhrase) {
    std::unique_ptr<CWhiteCache> cache(new CWhiteCache(DbPath().c_str(), phrase));
    cache->Open();
    return cache;
  }
  // A file of the folder, its path.
  std::wstring MakeFile(const std::wstring& name, const std::string& content) {
    const std::wstring path = folder_ / name;
    // CREATE_ALWAYS empties an existing file, so a second call with the same name replaces its
    // content.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
    return path;
  }
  static void SetWriteTime(const std::wstring& path, LONGLONG secondsBack) {
    HANDLE file =
        CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // FILETIME counts units of 100 ns, 10,000,000 to the second: 60 seconds back takes off
    // 600,000,000. Subtracting from the joined 64-bit value lets a borrow pass from the low half
    // to the high one.
    ULARGE_INTEGER value = {{now.dwLowDateTime, now.dwHighDateTime}};
    value.QuadPart -= static_cast<ULONGLONG>(secondsBack) * 10000000ULL;
    FILETIME when = {value.LowPart, value.HighPart};
    SetFileTime(file, nullptr, nullptr, &when);
    CloseHandle(file);
  }
  zyntest::StagedFolder folder_;
};

TEST_F(WhiteCacheTest, FilesStayWhiteAcrossRunsUntilTheyChange) {
  const std::wstring kept = MakeFile(L"kept.exe", "clean");
  const std::wstring changed = MakeFile(L"changed.exe", "clean");
  {
    auto cache = OpenCache();
    EXPECT_EQ(cache->Check(kept.c_str(), nullptr), 0);
    EXPECT_EQ(cache->Add(kept.c_str(), nullptr), 0);
    EXPECT_EQ(cache->Add(changed.c_str(), nullptr), 0);
    EXPECT_EQ(cache->Check(kept.c_str(), nullptr), 1);
  }
  {
    Database db(DbPath(), kPassPhrase);
    EXPECT_EQ(db.Rows(), 2);
    EXPECT_EQ(
        db.Value("SELECT size FROM WhiteCache WHERE filepath = '" + CWhiteCache::MakeKey(kept.c_str()) + "'"),
        "5");
  }
  // The size goes from 5 bytes to 15, so the change is seen even when both writes fall within the
  // same second.
  MakeFile(L"changed.exe", "changed content");
  {
    auto cache = OpenCache();
    EXPECT_EQ(cache->Check(kept.c_str(), nullptr), 1);
    EXPECT_EQ(cache->Check(changed.c_str(), nullptr), 0);
    EXPECT_EQ(cache->Check(changed.c_str(), nullptr), 0);  // dropped from memory
  }
  Database db(DbPath(), kPassPhrase);
  EXPECT_EQ(db.Rows(), 1);  // and its row deleted at close
}

// The expected key at the end shows three cases: U+0E01 becomes E0 B8 81, the pair D83D DE00
// becomes the four bytes F0 9F 98 80, and the lone DC00 becomes ED B0 80 instead of being
// replaced.
TEST_F(WhiteCacheTest, PathsDifferingInTheCaseOfLettersShareOneEntry) {
  const std::wstring path = MakeFile(L"MixedCase.exe", "x");
  std::wstring other = path;
  for (wchar_t& c : other) c = static_cast<wchar_t>(towlower(c));
  auto cache = OpenCache();
  cache->Add(path.c_str(), nullptr);
  EXPECT_EQ(cache->Check(other.c_str(), nullptr), 1);
  // Only a to z change; the rest is UTF-8, a surrogate without its pair included.
  EXPECT_EQ(CWhiteCache::MakeKey(L"c:\\a\\\x0e01z\xd83d\xde00\xdc00.exe"),
            "C:\\A\\\xe0\xb8\x81Z\xf0\x9f\x98\x80\xed\xb0\x80.EXE");
}

// Two names the ANSI code page cannot tell apart ("?" for both) are two files: a clean one in
// the cache says nothing of the other with the same size and time. A row keyed in the ANSI code
// page by an older run is not taken for either.
TEST_F(WhiteCacheTest, NamesTheAnsiCodePageCannotTellApartAreKeptApart) {
  const std::wstring first = MakeFile(L"\x0e01.com", "same");
  const std::wstring second = MakeFile(L"\x0e02.com", "same");
  // With the same four bytes of content and nearly equal write times, the key is what has to tell
  // the two files apart.
  SetWriteTime(first, 60);
  SetWriteTime(second, 60);
  // This is the premise of the test: on a system whose ANSI code page holds these letters the
  // names differ, and the assertion stops the test here.
  ASSERT_EQ(ToAnsiString(CString(first.c_str())), ToAnsiString(CString(second.c_str())));
  {
    auto cache = OpenCache();
    cache->Add(first.c_str(), nullptr);
    EXPECT_EQ(cache->Check(first.c_str(), nullptr), 1);
    EXPECT_EQ(cache->Check(second.c_str(), nullptr), 0);
  }
  { OpenCache(); }  // creates the table
  {
    Database db(DbPath(), kPassPhrase);
    ASSERT_EQ(db.Exec("DELETE FROM WhiteCache"), SQLITE_OK);
    // The row made by hand carries the file's real size and time in the text form of the column,
    // so a miss can come only from its key.
    struct _stat64 status;
    _wstat64(second.c_str(), &status);
    struct tm fields;
    SecondsToLocalStandardTime(static_cast<LONG>(status.st_mtime), &fields);
    char mtime[32];
    strftime(mtime, sizeof(mtime), "%Y-%m-%d %H:%M:%S", &fields);
    ASSERT_EQ(db.Exec("INSERT INTO WhiteCache(filepath, size, mtime, atime) VALUES ('" +
                      ToAnsiString(CString(second.c_str())) + "', 4, '" + mtime + "', datetime('now', 'localtime'))"),
              SQLITE_OK);
  }
  EXPECT_EQ(OpenCache()->Check(second.c_str(), nullptr), 0);
}

TEST_F(WhiteCacheTest, QuotesInPathsAreStoredAsText) {
  // Pasted into a statement, the first quote would end the literal early. The temporary cache is
  // destroyed at the end of its own line, so the row is in the file before the next cache opens
  // it.
  const std::wstring path = MakeFile(L"it's'; DROP TABLE WhiteCache;--.exe", "x");
  { OpenCache()->Add(path.c_str(), nullptr); }
  EXPECT_EQ(OpenCache()->Check(path.c_str(), nullptr), 1);
  Database db(DbPath(), kPassPhrase);
  EXPECT_EQ(db.Rows(), 1);
}

TEST_F(WhiteCacheTest, RowsUntouchedForMoreThanAWeekArePurgedAtOpen) {
  const std::wstring recent = MakeFile(L"recent.exe", "r");
  const std::wstring stale = MakeFile(L"stale.exe", "s");
  { OpenCache(); }  // creates the table
  {
    Database db(DbPath(), kPassPhrase);
    struct _stat64 status;
    // A week is 168 hours, so the two rows lie one hour on either side of the limit. The size of 1
    // and the time match the files, which leaves the age of atime as the difference.
    for (const auto& row : {std::make_pair(recent, 167), std::make_pair(stale, 169)}) {
      _wstat64(row.first.c_str(), &status);
      struct tm fields;
      SecondsToLocalStandardTime(static_cast<LONG>(status.st_mtime), &fields);
      char mtime[32];
      strftime(mtime, sizeof(mtime), "%Y-%m-%d %H:%M:%S", &fields);
      ASSERT_EQ(db.Exec("INSERT INTO WhiteCache(filepath, size, mtime, atime) VALUES ('" +
                        CWhiteCache::MakeKey(row.first.c_str()) + "', 1, '" + mtime +
                        "', datetime('now', '-" + std::to_string(row.second) + " hour', 'localtime'))"),
                SQLITE_OK);
    }
  }
  auto cache = OpenCache();
  EXPECT_EQ(cache->Check(recent.c_str(), nullptr), 1);
  EXPECT_EQ(cache->Check(stale.c_str(), nullptr), 0);
  // Counted while the cache is still open, so the stale row was deleted before closing.
  Database db(DbPath(), kPassPhrase);
  EXPECT_EQ(db.Rows(), 1);
}

TEST_F(WhiteCacheTest, AnotherPassPhraseLeavesTheFileAloneAndWorksInMemory) {
  const std::wstring path = MakeFile(L"a.exe", "a");
  { OpenCache()->Add(path.c_str(), nullptr); }
  // Neither a wrong phrase nor an empty one may turn Check into an error: the known file is merely
  // not found, and new ones are remembered for that run. The single row read afterwards shows that
  // b.exe was not written and a.exe was not lost.
  for (const std::string& phrase : {std::string("Other#Key1"), std::string()}) {
    auto cache = OpenCache(phrase);
    EXPECT_EQ(cache->Check(path.c_str(), nullptr), 0);
    const std::wstring other = MakeFile(L"b.exe", "b");
    cache->Add(other.c_str(), nullptr);
    EXPECT_EQ(cache->Check(other.c_str(), nullptr), 1);
  }
  Database db(DbPath(), kPassPhrase);
  EXPECT_EQ(db.Rows(), 1);
}

TEST_F(WhiteCacheTest, AFullQueueIsWrittenAtOnce) {
  const std::wstring path = MakeFile(L"added.exe", "t");
  auto cache = OpenCache();
  // The loop makes kMostQueued - 1 calls, one short of the limit. Repeated adds of one path each
  // take a place in the queue but end as one row. Each Database is a temporary, closed again
  // before the cache next writes.
  for (size_t i = 1; i < CWhiteCacheDb::kMostQueued; ++i) cache->Add(path.c_str(), nullptr);
  EXPECT_EQ(Database(DbPath(), kPassPhrase).Rows(), 0);  // still queued
  cache->Add(path.c_str(), nullptr);
  EXPECT_EQ(Database(DbPath(), kPassPhrase).Rows(), 1);  // written while the cache is open
}

TEST_F(WhiteCacheTest, IdentityComesFromTheHandleWhenOneIsGiven) {
  const std::wstring path = MakeFile(L"h.exe", "12345");
  SetWriteTime(path, 3600);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  LONG byHandle = 0, byPath = 0;
  ULONGLONG sizeByHandle = 0, sizeByPath = 0;
  ASSERT_EQ(CWhiteCache::GetFileIdentity(path.c_str(), file, &byHandle, &sizeByHandle), 0);
  ASSERT_EQ(CWhiteCache::GetFileIdentity(path.c_str(), nullptr, &byPath, &sizeByPath), 0);
  EXPECT_EQ(sizeByHandle, 5u);
  EXPECT_EQ(sizeByPath, 5u);
  // The handle's time is the local write time read back as standard time; the path's is UTC
  // seconds: they differ by the time zone's daylight offset at most.
  EXPECT_LE(std::abs(byHandle - byPath), 3600);
  EXPECT_EQ(CWhiteCache::GetFileIdentity((path + L".missing").c_str(), nullptr, &byPath, &sizeByPath), -1);

  auto cache = OpenCache();
  // Add and Check both get the handle, because the times by handle and by path may lie up to an
  // hour apart.
  cache->Add(path.c_str(), file);
  EXPECT_EQ(cache->Check(path.c_str(), file), 1);
  EXPECT_EQ(cache->Check((path + L".missing").c_str(), nullptr), -1);
  CloseHandle(file);
}

}  // namespace
