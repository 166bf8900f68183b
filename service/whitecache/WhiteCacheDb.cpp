/*
 * Keeps the cache rows in a keyed SQLite file. Open keys the file, creates the table, deletes old
 * rows and loads the newest into the memory half; after that the database is only written. Each
 * change becomes an SQL text in a queue shared under m_lock, and a full queue, Flush or the
 * destructor writes the waiting texts in one transaction under m_writeLock. Without an open
 * database the changes are dropped and no error is reported.
 */
#include "WhiteCacheDb.h"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <new>
#include <vector>

namespace {

constexpr char kCreateTable[] =
    "CREATE TABLE IF NOT EXISTS WhiteCache (filepath varchar(300) UNIQUE,mtime char(255),atime char(255),"
    "size INTEGER(8))";
// Access times are text from datetime(), year first and zero-padded, so comparing them as text
// compares them as times. The %d is filled in with kPurgeHours.
constexpr char kPurge[] = "DELETE FROM WhiteCache WHERE atime < datetime('now', '-%d hour', 'localtime')";

int Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
  sqlite3_free(error);
  return rc;
}

// Seconds that local standard time lies behind UTC.
long StandardBias() {
  TIME_ZONE_INFORMATION zone = {};
  if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return 0;
  // Windows gives the bias in minutes to add to local time to reach UTC: one hour east of
  // Greenwich it is -60, so this returns -3600.
  return (zone.Bias + zone.StandardBias) * 60L;
}

}  // namespace

bool LocalStandardTimeToSeconds(const struct tm& fields, LONG* seconds) {
  if (fields.tm_year < 0) return false;
  // _mkgmtime64 normalizes the fields it is given, so it works on a copy.
  struct tm copy = fields;
  copy.tm_isdst = 0;
  // Reads the fields as if they were UTC; the bias then corrects the result. With a bias of -3600,
  // 13:00 local becomes 12:00 UTC.
  const __time64_t utc = _mkgmtime64(&copy);
  if (utc == -1) return false;
  *seconds = static_cast<LONG>(utc + StandardBias());
  return true;
}

bool SecondsToLocalStandardTime(LONG seconds, struct tm* fields) {
  const __time64_t local = static_cast<__time64_t>(seconds) - StandardBias();
  return _gmtime64_s(fields, &local) == 0;
}

CWhiteCacheDb::CWhiteCacheDb(const CString& path, const std::string& passPhrase, IWhiteCacheStore* map)
    : m_path(path), m_passPhrase(passPhrase), m_pMap(map) {}

CWhiteCacheDb::~CWhiteCacheDb() {
  // Must come before the close, as Write needs the open database.
  Flush();
  if (m_db != nullptr) sqlite3_close(m_db);
}

int CWhiteCacheDb::Open() {
  sqlite3_config(SQLITE_CONFIG_SERIALIZED);  // refused once the library runs; it is serialized then
  sqlite3* db = nullptr;
  int rc = sqlite3_open16(static_cast<LPCWSTR>(m_path), &db);
  if (rc == SQLITE_OK) rc = OpenKeyed(db);
  if (rc != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, so it is closed here too; closing
    // null does nothing. The close also rolls back a transaction that OpenKeyed left open.
    sqlite3_close(db);
    return rc;
  }
  LoadRows(db);
  // Set only after everything succeeded; until then Queue and Write treat the database as closed.
  m_db = db;
  return 0;
}

int CWhiteCacheDb::OpenKeyed(sqlite3* db) {
  if (m_passPhrase.empty()) return SQLITE_AUTH;
  int rc = sqlite3_key(db, m_passPhrase.data(), static_cast<int>(m_passPhrase.size()));
  if (rc == SQLITE_OK) rc = Exec(db, "BEGIN TRANSACTION");
  // The first statement that needs the file's content, so a wrong pass phrase typically shows up
  // here and not in sqlite3_key.
  if (rc == SQLITE_OK) rc = Exec(db, kCreateTable);
  if (rc != SQLITE_OK) return rc;
  char* purge = sqlite3_mprintf(kPurge, kPurgeHours);
  // A failed purge is ignored: old rows do not prevent the use of the cache.
  if (purge != nullptr) Exec(db, purge);
  sqlite3_free(purge);
  return Exec(db, "COMMIT");
}

void CWhiteCacheDb::LoadRows(sqlite3* db) {
  char* select = sqlite3_mprintf("SELECT filepath, mtime, size FROM WhiteCache ORDER BY atime DESC LIMIT %d",
                                 kMostLoaded);
  sqlite3_stmt* statement = nullptr;
  if (select != nullptr && sqlite3_prepare_v2(db, select, -1, &statement, nullptr) == SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      const char* path = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      const char* mtime = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
      // Rows without a path or with an unreadable time are skipped, and loading goes on with the
      // next.
      if (path == nullptr || mtime == nullptr) continue;
      struct tm fields = {};
      // Insert pads the hour with a blank, as in "2024-03-05  9:07:00"; sscanf skips blanks before
      // a number, so this still yields six fields.
      if (sscanf(mtime, "%04d-%02d-%02d %02d:%02d:%02d", &fields.tm_year, &fields.tm_mon, &fields.tm_mday,
                 &fields.tm_hour, &fields.tm_min, &fields.tm_sec) < 6 ||
          fields.tm_year < 1900)
        continue;
      fields.tm_year -= 1900;
      fields.tm_mon -= 1;
      LONG seconds = 0;
      if (!LocalStandardTimeToSeconds(fields, &seconds)) continue;
      // Copies the path, because SQLite's pointer is valid only until the next step.
      const std::string key(path, static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
      m_pMap->Insert(key, seconds, static_cast<ULONGLONG>(sqlite3_column_int64(statement, 2)), TRUE);
    }
  }
  sqlite3_finalize(statement);
  sqlite3_free(select);
}

// Takes ownership of the text and frees it on every path. The statement that brings the queue to
// kMostQueued makes its caller write the whole batch.
int CWhiteCacheDb::Queue(char* statement) {
  if (statement == nullptr) return -1;
  std::deque<std::string> full;
  int result = 0;
  try {
    CSingleLock lock(&m_lock, TRUE);
    if (m_db != nullptr) m_queue.emplace_back(statement);
    // Only the swap happens under m_lock; the slow write follows after its release, so other
    // threads can go on queueing.
    if (m_queue.size() >= kMostQueued) full.swap(m_queue);
  } catch (const std::bad_alloc&) {
    result = -1;
  }
  sqlite3_free(statement);
  if (!full.empty()) Write(full);
  return result;
}

void CWhiteCacheDb::Flush() {
  std::deque<std::string> queued;
  {
    CSingleLock lock(&m_lock, TRUE);
    queued.swap(m_queue);
  }
  if (!queued.empty()) Write(queued);
}

// One transaction for the batch saves a commit to disk for each statement.
void CWhiteCacheDb::Write(const std::deque<std::string>& statements) {
  CSingleLock lock(&m_writeLock, TRUE);
  if (m_db == nullptr || Exec(m_db, "BEGIN TRANSACTION") != SQLITE_OK) return;
  // A failing statement (an insert of a path already stored, for one) is skipped.
  for (const std::string& statement : statements) Exec(m_db, statement.c_str());
  Exec(m_db, "COMMIT");
}

int CWhiteCacheDb::Insert(const std::string& key, LONG mtime, ULONGLONG size, BOOL) {
  struct tm fields = {};
  if (!SecondsToLocalStandardTime(mtime, &fields)) return -1;
  // %q doubles apostrophes, so that O'NEIL stays inside its SQL string as O''NEIL.
  return Queue(
      sqlite3_mprintf("INSERT INTO WhiteCache(filepath, size, mtime, atime) VALUES ('%q', %lld, "
                      "'%4d-%02d-%02d %2d:%02d:%02d', datetime('now', 'localtime'))",
                      key.c_str(), static_cast<long long>(size), fields.tm_year + 1900, fields.tm_mon + 1,
                      fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec));
}

int CWhiteCacheDb::Remove(const std::string& key) {
  return Queue(sqlite3_mprintf("DELETE FROM WhiteCache WHERE filepath = '%q'", key.c_str()));
}

int CWhiteCacheDb::Clear() { return Queue(sqlite3_mprintf("DELETE FROM WhiteCache")); }

int CWhiteCacheDb::Purge() { return Queue(sqlite3_mprintf(kPurge, kPurgeHours)); }

// The database is not searched after Open; the memory half answers. Note that -1 counts as true in
// a plain test, unlike the 0 for an unknown key.
int CWhiteCacheDb::IsKnown(const std::string&, LONG, ULONGLONG) { return -1; }

int CWhiteCacheDb::Lookup(const std::string&, LONG*, ULONGLONG*) { return -1; }

// The access time decides both what the purge deletes and which rows are loaded at the next open.
// For a path without a row this changes nothing.
int CWhiteCacheDb::Touch(const std::string& key) {
  return Queue(sqlite3_mprintf(
      " UPDATE WhiteCache SET atime = datetime('now', 'localtime')  WHERE filepath = '%q'", key.c_str()));
}
