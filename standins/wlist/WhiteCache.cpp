/*
 * Answers from a table keyed by MD5 whether a file's content is known as white, and asks the cloud
 * about contents it does not know. Query hashes the file, leaves the digest in the record and sets
 * dwCloud when a NetQuery is worthwhile. NetQuery reuses that digest, sends the whole batch
 * through AskCloud and hands the outcome to Remember. Changes to m_entries are written out by Save
 * as a complete new database. m_lock is not held while a file is hashed or the cloud is asked, so
 * CancelQueries and Close can act meanwhile.
 */
#include "WhiteCache.h"

#include <cstring>

#include "BoundedText.h"
#include "FileContent.h"
#include "FileDigest.h"
#include "ZynHandle.h"

namespace {

constexpr DWORD kDatabaseMagic = 0x4C575A51;  // "QZWL"
constexpr DWORD kDatabaseVersion = 1;
constexpr size_t kMaxEntries = 1000000;
constexpr DWORD kMaxNetQuery = 1000;
constexpr DWORD kDigestMagic = 0x35445A51;  // "QZD5": the library area holds a digest
// FILETIME counts in steps of 100 ns, so one second is 10,000,000 of them.
constexpr ULONGLONG kFileTimeSecond = 10000000;

struct DatabaseHeader {
  DWORD magic;
  DWORD version;
  DWORD count;
  DWORD reserved;
};

// Load and Save copy this structure byte for byte, so its layout of 32 bytes is the file format. A
// changed field needs a new kDatabaseVersion, or old files would be misread.
struct DatabaseEntry {
  BYTE md5[16];
  DWORD verdict;
  DWORD origin;
  ULONGLONG time;
};

// The digest as it is kept in a record's library area, so that a record handed on to a cloud
// query (in another process, too) needs no second read of the file.
struct RecordDigestArea {
  DWORD magic;
  BYTE md5[16];
  ULONGLONG size;
};
static_assert(sizeof(RecordDigestArea) <= sizeof(WListQueryRecord::library), "fits the area");

ULONGLONG Now() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

bool IsQueryRecord(const WListQueryRecord& record) {
  return record.cbSize == sizeof(WListQueryRecord) && IsTerminatedText(record.szPath);
}

// Ends a query's registration in the cache's running set when it goes out of scope.
class RunningQuery {
 public:
  RunningQuery(std::mutex& lock, std::set<HANDLE>& running, bool& closed)
      : m_lock(lock), m_running(running), m_event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    // The closed flag is tested and the event registered under one lock, so Close either finds the
    // event in the set or the query sees the flag. In the second case event() is null.
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_event && !closed) m_running.insert(m_event.Get());
    else m_event.Reset();
  }
  ~RunningQuery() {
    if (!m_event) return;
    // The event leaves the set before m_event is destroyed, so CancelQueries and Close cannot
    // signal a handle that is gone.
    std::lock_guard<std::mutex> guard(m_lock);
    m_running.erase(m_event.Get());
  }
  HANDLE event() const { return m_event.Get(); }

 private:
  std::mutex& m_lock;
  std::set<HANDLE>& m_running;
  ZynKernelHandle m_event;
};

}  // namespace

std::shared_ptr<WhiteCache> WhiteCache::Create(const WListCacheCreateBlock& block,
                                               const std::wstring& cloudUrl) {
  if (block.cbSize != sizeof(WListCacheCreateBlock) || !IsTerminatedText(block.szDatabasePath) ||
      block.szDatabasePath[0] == L'\0')
    return nullptr;
  std::shared_ptr<WhiteCache> cache(new WhiteCache());
  cache->m_database = block.szDatabasePath;
  cache->m_maxFileSize = block.dwMaxFileSize;
  // The product is formed in 64 bits and cannot overflow: 3600 seconds give 36,000,000,000 units.
  // A lifetime of 0 makes every cloud answer stale at once.
  cache->m_lifetime = block.dwLifetimeSeconds * kFileTimeSecond;
  cache->m_timeoutMs = block.dwTimeoutMs;
  // An unusable URL only switches the cloud off; the cache itself still works from its database.
  cache->m_cloudEnabled = block.dwCloudEnabled != 0 && ParseServerUrl(cloudUrl, cache->m_server);
  if (!cache->Load()) return nullptr;
  return cache;
}

bool WhiteCache::Load() {
  std::string content;
  if (!ReadFileContent(m_database, sizeof(DatabaseHeader) + kMaxEntries * sizeof(DatabaseEntry),
                       content)) {
    // Only a missing file counts as an empty cache. After any other error Create gives up, because
    // a later Save would replace a database that could not be read.
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  DatabaseHeader header{};
  if (content.size() < sizeof(header)) return true;  // empty: a new cache
  std::memcpy(&header, content.data(), sizeof(header));
  if (header.magic != kDatabaseMagic || header.version != kDatabaseVersion) {
    SetLastError(ERROR_FILE_CORRUPT);
    return false;
  }
  // A count larger than the file holds is cut to the complete entries: 122 bytes with a count of 5
  // give (122 - 16) / 32 = 3 entries.
  const size_t complete = (content.size() - sizeof(header)) / sizeof(DatabaseEntry);
  const size_t count = header.count < complete ? header.count : complete;
  for (size_t i = 0; i < count; ++i) {
    DatabaseEntry stored;
    std::memcpy(&stored, content.data() + sizeof(header) + i * sizeof(stored), sizeof(stored));
    Key key;
    std::memcpy(key.md5, stored.md5, sizeof(key.md5));
    m_entries[key] = Entry{stored.verdict, stored.origin, stored.time};
  }
  return true;
}

// Called with the lock held.
bool WhiteCache::Save() {
  const DatabaseHeader header = {kDatabaseMagic, kDatabaseVersion,
                                 static_cast<DWORD>(m_entries.size()), 0};
  std::string content(sizeof(header) + m_entries.size() * sizeof(DatabaseEntry), '\0');
  std::memcpy(&content[0], &header, sizeof(header));
  size_t at = sizeof(header);
  for (const auto& item : m_entries) {
    DatabaseEntry stored{};
    std::memcpy(stored.md5, item.first.md5, sizeof(stored.md5));
    stored.verdict = item.second.verdict;
    stored.origin = item.second.origin;
    stored.time = item.second.time;
    std::memcpy(&content[at], &stored, sizeof(stored));
    at += sizeof(stored);
  }
  return ReplaceFileContent(m_database, content.data(), content.size());
}

bool WhiteCache::IsFresh(const Entry& entry) const {
  // The difference is unsigned, so an entry dated in the future, after the clock was set back,
  // gives a huge age and counts as stale.
  return entry.origin == kFromList || Now() - entry.time < m_lifetime;
}

bool WhiteCache::Query(WListQueryRecord& record) {
  if (!IsQueryRecord(record)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  record.dwFound = record.dwVerdict = record.dwCloud = 0;
  // Clears a digest left from earlier use, so that RecordDigest cannot take it for this file's
  // when the hashing below does not succeed.
  std::memset(record.library, 0, sizeof(record.library));
  FileDigest digest;
  switch (DigestFile(record.hFile, record.szPath, m_maxFileSize, digest)) {
    case DigestResult::kTooLarge:
      return true;  // answered: no verdict
    case DigestResult::kFailed:
      return false;
    case DigestResult::kDone:
      break;
  }
  RecordDigestArea area = {kDigestMagic, {}, digest.size};
  std::memcpy(area.md5, digest.md5, sizeof(area.md5));
  std::memcpy(record.library, &area, sizeof(area));

  Key key;
  std::memcpy(key.md5, digest.md5, sizeof(key.md5));
  // Taken only after the file was read, so that a large file does not hold up other callers.
  std::lock_guard<std::mutex> lock(m_lock);
  const auto found = m_entries.find(key);
  if (found == m_entries.end()) {
    record.dwCloud = CloudUsable() ? 1 : 0;
  } else if (IsFresh(found->second)) {
    record.dwFound = 1;
    record.dwVerdict = found->second.verdict;
  } else {
    // The verdict stays 0 here, so a stale answer is not passed on as a current one.
    record.dwFound = 1;  // an answer that outlived its time: ask again
    record.dwCloud = CloudUsable() ? 1 : 0;
  }
  return true;
}

bool WhiteCache::RecordDigest(WListQueryRecord& record, Key& key) {
  RecordDigestArea area;
  std::memcpy(&area, record.library, sizeof(area));
  // Without the mark the record has no digest from Query, and the file is read now. The result
  // goes to the key only, not back into the record.
  if (area.magic != kDigestMagic) {
    FileDigest digest;
    if (DigestFile(record.hFile, record.szPath, m_maxFileSize, digest) != DigestResult::kDone)
      return false;
    std::memcpy(area.md5, digest.md5, sizeof(area.md5));
  }
  std::memcpy(key.md5, area.md5, sizeof(key.md5));
  return true;
}

bool WhiteCache::NetQuery(WListQueryRecord* const* records, DWORD count) {
  if (records == nullptr || count == 0 || count > kMaxNetQuery) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  for (DWORD i = 0; i < count; ++i) {
    if (records[i] == nullptr || !IsQueryRecord(*records[i])) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    records[i]->dwVerdict = 0;
  }
  if (!CloudUsable()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  // One line per file: the hex digest. The answer names the white ones: "<digest> 1".
  std::vector<Key> keys(count);
  // Runs parallel to records and keys. A file that cannot be read is left out of the question and
  // keeps verdict 0, while the others are still asked about.
  std::vector<bool> known(count, false);
  std::string question;
  for (DWORD i = 0; i < count; ++i) {
    known[i] = RecordDigest(*records[i], keys[i]);
    if (known[i]) question += DigestHex(keys[i].md5) + "\n";
  }
  if (question.empty()) return false;

  std::string answer;
  // An answer line takes 35 characters, or 36 with a carriage return, so 64 per file leave room.
  // Three files allow 64 * 3 + 1024 = 1216 bytes.
  const CloudResult result = AskCloud(question, 64 * count + 1024, answer);
  if (result != CloudResult::kAnswered) {
    SetLastError(result == CloudResult::kCancelled ? ERROR_CANCELLED
                 : result == CloudResult::kTimedOut ? ERROR_TIMEOUT
                                                    : ERROR_CONNECTION_UNAVAIL);
    return false;
  }
  std::set<Key> white;
  for (size_t at = 0; at < answer.size();) {
    size_t end = answer.find('\n', at);
    // A last line without a line break counts too; the next position then lies past the end and
    // stops the loop.
    if (end == std::string::npos) end = answer.size();
    std::string line = answer.substr(at, end - at);
    at = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    Key key;
    // 32 hex digits and " 1" make 34 characters. Lines of any other form are skipped without
    // failing the query.
    if (line.size() == 34 && line.compare(32, 2, " 1") == 0 &&
        DigestFromHex(line.data(), 32, key.md5))
      white.insert(key);
  }
  std::vector<Key> asked;
  for (DWORD i = 0; i < count; ++i) {
    if (!known[i]) continue;
    asked.push_back(keys[i]);
    // The set is only searched for digests that were asked about, so others named in the answer
    // have no effect. Records with the same content get the same verdict.
    if (white.count(keys[i]) != 0) records[i]->dwVerdict = 1;
  }
  Remember(asked, white);
  return true;
}

CloudResult WhiteCache::AskCloud(const std::string& question, size_t maxAnswer,
                                 std::string& answer) {
  // Holds m_lock only while it registers and removes the event, not during the exchange; otherwise
  // CancelQueries and Close would have to wait for the exchange to end.
  RunningQuery running(m_lock, m_running, m_closed);
  if (running.event() == nullptr) return CloudResult::kCancelled;  // closed meanwhile
  return PostToCloud(m_server, question, m_timeoutMs, running.event(), maxAnswer, answer);
}

void WhiteCache::Remember(const std::vector<Key>& keys, const std::set<Key>& white) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_closed) return;
  const ULONGLONG now = Now();
  for (const Key& key : keys) {
    // A key not yet in the table gets a new entry with origin 0, which passes the list test below
    // and is filled. Files the cloud did not name are stored with verdict 0, so Query does not
    // suggest asking again until the lifetime is over.
    Entry& entry = m_entries[key];
    if (entry.origin == kFromList) continue;  // a listed file stays as listed
    entry = Entry{white.count(key) != 0 ? 1u : 0u, kFromCloud, now};
  }
  Save();
}

void WhiteCache::CancelQueries() {
  std::lock_guard<std::mutex> lock(m_lock);
  // Each query has an event of its own, so those started later are not affected.
  for (HANDLE event : m_running) SetEvent(event);
}

// The keys lie back to back, kWListKeyBytes apart. An existing cloud entry becomes a listed one
// and no longer expires. The result is the count passed in, including duplicates and keys already
// known.
DWORD WhiteCache::InsertWhite(const BYTE* keys, DWORD count) {
  if (keys == nullptr || count == 0 || count > kMaxEntries) return 0;
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_closed) return 0;
  const ULONGLONG now = Now();
  for (DWORD i = 0; i < count; ++i) {
    Key key;
    std::memcpy(key.md5, keys + i * kWListKeyBytes, sizeof(key.md5));
    m_entries[key] = Entry{1, kFromList, now};
  }
  Save();
  return count;
}

DWORD WhiteCache::DeleteWhite(const BYTE* keys, DWORD count) {
  if (keys == nullptr || count == 0 || count > kMaxEntries) return 0;
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_closed) return 0;
  DWORD removed = 0;
  for (DWORD i = 0; i < count; ++i) {
    Key key;
    std::memcpy(key.md5, keys + i * kWListKeyBytes, sizeof(key.md5));
    // Removes the entry whatever its origin. erase gives 0 or 1, so a key passed twice is counted
    // once.
    removed += static_cast<DWORD>(m_entries.erase(key));
  }
  if (removed != 0) Save();
  return removed;
}

// Signals the running queries but does not wait for them. One that still gets its answer finds
// m_closed set in Remember and leaves the table and the database alone.
void WhiteCache::Close() {
  std::lock_guard<std::mutex> lock(m_lock);
  for (HANDLE event : m_running) SetEvent(event);
  m_closed = true;
  Save();
}
