#include "WhiteCache.h"

#include <ProtectSettings.h>
#include <sys/stat.h>

#include <cstdlib>

#include "Md5Key.h"

namespace {

int IdentityFromHandle(HANDLE file, LONG* mtime, ULONGLONG* size) {
  BY_HANDLE_FILE_INFORMATION info;
  FILETIME local;
  SYSTEMTIME fields;
  if (file == nullptr || file == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(file, &info) ||
      !FileTimeToLocalFileTime(&info.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &fields) ||
      fields.wYear < 1900)
    return -1;
  struct tm calendar = {};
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

}  // namespace

CWhiteCache::CWhiteCache(const CString& databasePath, const std::string& passPhrase)
    : m_pMap(new CWhiteCacheMap), m_pDb(new CWhiteCacheDb(databasePath, passPhrase, m_pMap.get())) {}

CWhiteCache::~CWhiteCache() { Close(); }

int CWhiteCache::Open() {
  if (m_pDb->Open() < 0 || m_pMap->Open() < 0) return -1;
  return 0;
}

void CWhiteCache::Close() {
  m_pDb.reset();
  m_pMap.reset();
}

int CWhiteCache::GetFileIdentity(const char* path, HANDLE file, LONG* mtime, ULONGLONG* size) {
  if (IdentityFromHandle(file, mtime, size) == 0) return 0;
  struct _stat64 status;
  if (path == nullptr || _stat64(path, &status) != 0) return -1;
  *mtime = static_cast<LONG>(status.st_mtime);
  *size = static_cast<ULONGLONG>(status.st_size);
  return 0;
}

std::string CWhiteCache::MakeKey(const char* path) {
  std::string key(path);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

int CWhiteCache::Add(const char* path, HANDLE file) {
  LONG mtime = 0;
  ULONGLONG size = 0;
  if (!m_pDb || GetFileIdentity(path, file, &mtime, &size) != 0) return -1;
  const std::string key = MakeKey(path);
  m_pMap->Insert(key, mtime, size, FALSE);
  return m_pDb->Insert(key, mtime, size, FALSE);
}

int CWhiteCache::Check(const char* path, HANDLE file) {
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
  m_pDb->Remove(key);
  m_pMap->Remove(key);
  return 0;
}

std::string GetWhiteCachePassPhrase() {
  const CString ini = GetModuleFolder() + L"Zynrp.ini";
  wchar_t value[64] = {};
  GetPrivateProfileStringW(L"WhiteCache", L"PassPhrase", L"", value, 64, ini);
  return ToAnsiString(CString(value));
}
