/*
 * Manages the quarantine store's folder, its open handle and the viewer process. Opening first
 * prepares the folder, then replaces the handle in m_hStore, where 0 means closed; counting opens
 * the store on demand. Showing the viewer needs no open store and relies on a global mutex to tell
 * whether one is running.
 */
#include "SectionMgr.h"

#include <shellapi.h>

#include <string>

#include "ProtectSettings.h"
#include "StowbinApi.h"
#include "ViewerWindow.h"

namespace {

constexpr int kMaxFolderNameChars = 256;

// Takes a file away from the store folder's place. It is renamed first: a scanner or indexer that
// holds it open (sharing its deletion) keeps a deleted file's name taken until it lets go, while
// a renamed one frees the name at once.
void RemoveFileInTheWay(const CString& path) {
  // Clears a read-only attribute, which would make DeleteFileW fail.
  SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
  const CString aside = path + L".removed-" + std::to_wstring(GetCurrentProcessId()).c_str() + L"-" +
                        std::to_wstring(GetTickCount64()).c_str();
  // If the rename fails, the file is deleted under its own name instead.
  DeleteFileW(MoveFileExW(path, aside, 0) ? aside : path);
}

}  // namespace

CSectionMgr::CSectionMgr(LPCWSTR folderName) : m_folderName(folderName) {}

CSectionMgr::~CSectionMgr() { Close(); }

CString CSectionMgr::StoreFolderPath(LPCWSTR name) {
  WCHAR windows[MAX_PATH] = {};
  const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
  // On success the length excludes the terminator, while a buffer too small gives the size needed.
  // Three characters are the drive root: "C:\Windows" gives "C:\".
  if (length < 3 || length >= MAX_PATH)
    return CString();
  return CString(windows, 3) + CString(name).Left(kMaxFolderNameChars);
}

BOOL CSectionMgr::PrepareStoreFolder(LPCWSTR name, CString& path) {
  path = StoreFolderPath(name);
  if (path.IsEmpty())
    return FALSE;
  DWORD attributes = GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    RemoveFileInTheWay(path);
  if (!CreateDirectoryW(path, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return FALSE;
  // Read again because ERROR_ALREADY_EXISTS is also reported for a plain file, which remains if
  // its removal failed.
  attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return FALSE;
  const DWORD hiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  // Keeps the other attributes; the directory bit is masked out because SetFileAttributesW cannot
  // set it. A failure here does not fail the preparation.
  if ((attributes & hiddenSystem) != hiddenSystem)
    SetFileAttributesW(path, (attributes & ~FILE_ATTRIBUTE_DIRECTORY) | hiddenSystem);
  return TRUE;
}

BOOL CSectionMgr::Open() {
  CString folder;
  if (!PrepareStoreFolder(m_folderName, folder))
    return FALSE;
  // Closing comes after the preparation, so a folder failure leaves an already open store usable.
  Close();
  m_hStore = SB_OpenStore(folder);
  m_strFolder = folder;
  m_strStoreFolder = folder;
  return TRUE;
}

void CSectionMgr::Close() {
  if (m_hStore == 0)
    return;
  SB_CloseStore(m_hStore);
  m_hStore = 0;
}

int CSectionMgr::CountItems() {
  if (m_hStore == 0)
    Open();
  if (m_hStore == 0)
    return 0;
  const DWORD find = SB_FindFirstItem(m_hStore);
  int count = 0;
  while (_SB_FindNextItemForCount(find, m_hStore))
    ++count;
  SB_FindClose(find, m_hStore);
  return count;
}

BOOL CSectionMgr::ShowViewer() {
  const std::string name = std::string("Global\\") + kViewerMutexName;
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
  // Read at once, before another call can overwrite it: CreateMutexA succeeds for an existing
  // mutex and tells so only here. Access denied also means it exists, but then there is no handle
  // to close.
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) {
    if (mutex != nullptr)
      CloseHandle(mutex);
    return RaiseRunningViewer() ? TRUE : FALSE;
  }
  ShellExecuteW(nullptr, L"Open", GetViewerExePath(), nullptr, nullptr, SW_SHOW);
  if (mutex != nullptr) {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
  return TRUE;
}

CString CSectionMgr::GetViewerExePath() { return GetModuleFolder() + L"ZynRidad.exe"; }
