/*
 * Stores copies of files in the quarantine folder after making sure that the folder is the
 * service's own. Add and AddFile check the file and its size, then meet in Store, which settles
 * the recorded path, takes the lock and lets EnsureStore reopen the store if needed. Opening goes
 * through OpenOwnFolder, which classifies the folder with StateOf and renames a foreign one before
 * the base class opens or makes its own. OpenOwnFolder, EnsureStore and MoveAsideForeignFolder
 * take no lock themselves; their callers hold m_lock.
 */
#include "ServiceSectionMgr.h"

#include <BoundedText.h>
#include <PipeSecurity.h>
#include <StowbinApi.h>
#include <ZynHandle.h>

#include <memory>
#include <vector>

namespace {

// Strictly less, because the record's field also has to hold the terminating null.
bool Fits(const CString& path) { return path.GetLength() < static_cast<int>(kQuarantineTextChars); }

constexpr int kAsideAttempts = 100;

}  // namespace

// The store folder is the service's own when it is a folder, no reparse point, whose owner the
// service takes (a standard user can give nothing of his to those). What cannot be read is
// foreign.
CServiceSectionMgr::FolderState CServiceSectionMgr::StateOf(const CString& folder) const {
  const DWORD attributes = GetFileAttributesW(folder);  // tells a link on every system
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return FolderState::kForeign;
  // Backup semantics are required to open a folder at all, and the reparse flag opens a link
  // itself instead of its target. READ_CONTROL is what allows the owner to be read.
  const ZynKernelHandle opened(CreateFileW(folder, READ_CONTROL | FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!opened) {
    const DWORD error = GetLastError();
    // Only a name that does not exist counts as absent. Another error, such as access denied,
    // leaves the owner unknown, and the folder is then treated as foreign.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FolderState::kAbsent : FolderState::kForeign;
  }
  BY_HANDLE_FILE_INFORMATION info;
  // The attributes are read again from the handle, because the name may have come to mean another
  // object since the first look. Type and owner are thus judged on the same object.
  const bool own = GetFileInformationByHandle(opened.Get(), &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                   !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                   HasOwnOwner(opened.Get());
  return own ? FolderState::kOwn : FolderState::kForeign;
}

bool CServiceSectionMgr::HasOwnOwner(HANDLE folder) const { return IsOwnedByThisOrPrivilegedAccount(folder); }

bool CServiceSectionMgr::MoveFolder(const CString& folder, const CString& target) const {
  // With no flags the move neither replaces an existing target nor copies to another volume. The
  // retry loop relies on getting an error for a taken name.
  return MoveFileExW(folder, target, 0) != FALSE;
}

BOOL CServiceSectionMgr::Open() {
  CSingleLock lock(&m_lock, TRUE);
  return OpenOwnFolder();
}

BOOL CServiceSectionMgr::OpenOwnFolder() {
  const CString folder = StoreFolderPath(FolderName());
  // An absent folder goes straight on to the base class. If a foreign one cannot be moved, the
  // store is closed and stays unavailable rather than being opened there.
  if (!folder.IsEmpty() && StateOf(folder) == FolderState::kForeign && !MoveAsideForeignFolder(folder)) {
    Close();
    return FALSE;
  }
  return CSectionMgr::Open();
}

bool CServiceSectionMgr::MoveAsideForeignFolder(const CString& folder) const {
  // Nothing in the folder or behind the link is touched.
  SYSTEMTIME now;
  GetLocalTime(&now);
  CString base;
  base.Format(L"%s.foreign-%04u%02u%02u%02u%02u%02u", static_cast<LPCWSTR>(folder), now.wYear, now.wMonth, now.wDay,
              now.wHour, now.wMinute, now.wSecond);
  // The first try uses the bare time stamp, the following ones add -1 up to -99, for names already
  // taken within the same second.
  for (int attempt = 0; attempt < kAsideAttempts; ++attempt) {
    CString aside = base;
    if (attempt > 0) aside.AppendFormat(L"-%d", attempt);
    if (MoveFolder(folder, aside)) return true;
    // Just a taken name is worth another try; a different error would meet the next name as well.
    if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

CString CServiceSectionMgr::RecordablePath(LPCWSTR path) {
  const CString full(path);
  if (Fits(full)) return full;
  const DWORD length = GetShortPathNameW(path, nullptr, 0);
  if (length == 0) return CString();
  std::vector<wchar_t> shortPath(length);
  // The first call returns the size with the terminating null, the second the length without it:
  // 41 and then 40 for a short path of 40 characters. A mismatch means that the second call failed
  // or the path changed in between.
  if (GetShortPathNameW(path, shortPath.data(), length) + 1 != length) return CString();
  const CString result(shortPath.data());
  return Fits(result) ? result : CString();
}

bool CServiceSectionMgr::EnsureStore() {
  if (m_strFolder.IsEmpty()) return false;
  // An open handle is not enough: the folder may have been removed or replaced since, so its state
  // is checked before each store and the store reopened if it is no longer the service's own.
  if (m_hStore == 0 || StateOf(m_strFolder) != FolderState::kOwn) OpenOwnFolder();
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
  // The error code must be read right after the failed call, before another API call can overwrite
  // it.
  if (!added) return GetLastError() == ERROR_DISK_FULL ? kDiskFull : kStoreRefused;
  // Ends the text inside its array whatever the store wrote, since the assignment below reads up
  // to the first null.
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
