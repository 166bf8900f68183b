/*
 * Remembers files by path key, modification time and size, and answers whether a file is still the
 * one remembered. Changes go to both the memory half and the database half, while Check reads only
 * the memory half, which the database fills during Open. After Close, Add and Check answer -1.
 */
#include "WhiteCache.h"

#include <ProtectSettings.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>

#include "Md5Key.h"

namespace {

// Takes the write time through local calendar fields to seconds, the same conversion the database
// half uses for its stored text. A null or invalid handle gives -1, and the caller turns to the
// path.
int IdentityFromHandle(HANDLE file, LONG* mtime, ULONGLONG* size) {
  BY_HANDLE_FILE_INFORMATION info;
  FILETIME local;
  SYSTEMTIME fields;
  if (file == nullptr || file == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file, &info) ||
      !FileTimeToLocalFileTime(&info.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &fields) ||
      fields.wYear < 1900)
    return -1;
  struct tm calendar = {};
  // struct tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
  calendar.tm_year = fields.wYear - 1900;
  calendar.tm_mon = fields.wMonth - 1;
  calendar.tm_mday = fields.wDay;
  calendar.tm_hour = fields.wHour;
  calendar.tm_min = fields.wMinute;
  calendar.tm_sec = fields.wSecond;
  if (!LocalStandardTimeToSeconds(calendar, mtime)) return -1;
  *size = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return 0;
}

// One code point in UTF-8; a surrogate without its pair keeps a sequence of its own, so that no
// two names share a key.
void AppendUtf8(std::string& out, uint32_t code) {
  // Only a to z are folded; names that differ in the case of other letters get separate keys.
  if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
    return;
  }
  // Counts the bytes after the lead byte. U+20AC has two: 0xE0 | 2 gives E2, then 82 and AC
  // follow.
  const int tail = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
  static const uint8_t kLead[] = {0, 0xC0, 0xE0, 0xF0};
  out.push_back(static_cast<char>(kLead[tail] | (code >> (6 * tail))));
  for (int i = tail - 1; i >= 0; --i) out.push_back(static_cast<char>(0x80 | ((code >> (6 * i)) & 0x3F)));
}

}  // namespace

// The map must exist before the database half receives its pointer; the member order in the class
// ensures this.
CWhiteCache::CWhiteCache(const CString& databasePath, const std::string& passPhrase)
    : m_pMap(new CWhiteCacheMap), m_pDb(new CWhiteCacheDb(databasePath, passPhrase, m_pMap.get())) {}

CWhiteCache::~CWhiteCache() { Close(); }

int CWhiteCache::Open() {
  // SQLite's error codes are positive, so a database that fails to open does not stop the cache,
  // which then works from memory.
  if (m_pDb->Open() < 0 || m_pMap->Open() < 0) return -1;
  return 0;
}

// The database half goes first: its destructor writes the queue, and it holds a plain pointer to
// the map.
void CWhiteCache::Close() {
  m_pDb.reset();
  m_pMap.reset();
}

int CWhiteCache::GetFileIdentity(const wchar_t* path, HANDLE file, LONG* mtime, ULONGLONG* size) {
  if (IdentityFromHandle(file, mtime, size) == 0) return 0;
  struct _stat64 status;
  if (path == nullptr || _wstat64(path, &status) != 0) return -1;
  *mtime = static_cast<LONG>(status.st_mtime);
  *size = static_cast<ULONGLONG>(status.st_size);
  return 0;
}

std::string CWhiteCache::MakeKey(const wchar_t* path) {
  std::string key;
  for (const wchar_t* next = path; *next != L'\0'; ++next) {
    uint32_t code = static_cast<uint16_t>(*next);
    if (code >= 0xD800 && code < 0xDC00 && next[1] >= 0xDC00 && next[1] < 0xE000) {
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. Looking at next[1] stays
      // within the string, as the terminator is no low surrogate.
      code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<uint16_t>(next[1]) - 0xDC00);
      ++next;
    }
    AppendUtf8(key, code);
  }
  return key;
}

int CWhiteCache::Add(const wchar_t* path, HANDLE file) {
  LONG mtime = 0;
  ULONGLONG size = 0;
  if (!m_pDb || GetFileIdentity(path, file, &mtime, &size) != 0) return -1;
  const std::string key = MakeKey(path);
  m_pMap->Insert(key, mtime, size, FALSE);
  return m_pDb->Insert(key, mtime, size, FALSE);
}

int CWhiteCache::Check(const wchar_t* path, HANDLE file) {
  LONG mtime = 0;
  ULONGLONG size = 0;
  if (!m_pDb || GetFileIdentity(path, file, &mtime, &size) != 0) return -1;
  const std::string key = MakeKey(path);
  LONG knownTime = 0;
  ULONGLONG knownSize = 0;
  if (!m_pMap->Lookup(key, &knownTime, &knownSize)) return 0;
  if (knownTime == mtime && knownSize == size) {
    if (rand() % 100 < 40) m_pDb->Touch(key);  // about 40 % of the hits refresh the access time
    return 1;
  }
  // The file has changed. The old row must go, because the path is unique in the table and a later
  // Add could not insert its new identity.
  m_pDb->Remove(key);
  m_pMap->Remove(key);
  return 0;
}

std::string GetWhiteCachePassPhrase() {
  const CString ini = GetModuleFolder() + L"Zynrp.ini";
  // Room for 63 characters and the terminator; a longer value is cut.
  wchar_t value[64] = {};
  GetPrivateProfileStringW(L"WhiteCache", L"PassPhrase", L"", value, 64, ini);
  return ToAnsiString(CString(value));
}
