#include "ServiceSectionMgr.h"

#include <BoundedText.h>
#include <StowbinApi.h>

#include <memory>
#include <vector>

namespace {

bool FolderExists(const CString& path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Fits(const CString& path) { return path.GetLength() < static_cast<int>(kQuarantineTextChars); }

}  // namespace

BOOL CServiceSectionMgr::Open() {
  CSingleLock lock(&m_lock, TRUE);
  return CSectionMgr::Open();
}

CString CServiceSectionMgr::RecordablePath(LPCWSTR path) {
  const CString full(path);
  if (Fits(full)) return full;
  const DWORD length = GetShortPathNameW(path, nullptr, 0);
  if (length == 0) return CString();
  std::vector<wchar_t> shortPath(length);
  if (GetShortPathNameW(path, shortPath.data(), length) + 1 != length) return CString();
  const CString result(shortPath.data());
  return Fits(result) ? result : CString();
}

bool CServiceSectionMgr::EnsureStore() {
  if (!FolderExists(m_strFolder)) {
    if (m_strFolder.IsEmpty() || !CSectionMgr::Open()) return false;
  }
  if (m_hStore == 0) CSectionMgr::Open();
  return m_hStore != 0;
}

int CServiceSectionMgr::Add(LPCWSTR path, LPCWSTR, DWORD, LPCWSTR source, LPCWSTR threat, CString& name) {
  if (path == nullptr || GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return kFileMissing;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExW(path, GetFileExInfoStandard, &data) &&
      ((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) > kMostBytes)
    return kTooLarge;
  return Store(path, nullptr, source, threat, name);
}

int CServiceSectionMgr::AddFile(HANDLE file, LPCWSTR path, LPCWSTR source, LPCWSTR threat, CString& name) {
  LARGE_INTEGER size = {};
  if (path == nullptr || file == nullptr || file == INVALID_HANDLE_VALUE) return kFileMissing;
  if (GetFileSizeEx(file, &size) && static_cast<ULONGLONG>(size.QuadPart) > kMostBytes) return kTooLarge;
  return Store(path, file, source, threat, name);
}

int CServiceSectionMgr::Store(LPCWSTR path, HANDLE file, LPCWSTR source, LPCWSTR threat, CString& name) {
  // A former path cut to fit would restore the file to another place (and make the store copy
  // whatever file has the cut name): such a file is refused.
  const CString formerPath = RecordablePath(path);
  if (formerPath.IsEmpty()) return kStoreRefused;

  CSingleLock lock(&m_lock, TRUE);
  if (!EnsureStore()) return kStoreUnavailable;
  std::unique_ptr<QuarantineRecord> record(new QuarantineRecord());
  CopyBoundedText(record->szSource, source);
  CopyBoundedText(record->szFormerPath, formerPath);
  CopyBoundedText(record->szThreat, threat);
  const BOOL added = file != nullptr ? SB_AddItemFromFile(record.get(), file, m_hStore) : SB_AddItem(record.get(), m_hStore);
  if (!added) return GetLastError() == ERROR_DISK_FULL ? kDiskFull : kStoreRefused;
  record->szStoreName[kQuarantineTextChars - 1] = L'\0';
  name = record->szStoreName;
  return kAdded;
}

BOOL CServiceSectionMgr::DeleteItem(LPCWSTR name) {
  CSingleLock lock(&m_lock, TRUE);
  if (m_hStore == 0) CSectionMgr::Open();
  if (m_hStore == 0) return FALSE;
  return SB_DeleteItem(name, m_hStore);
}
