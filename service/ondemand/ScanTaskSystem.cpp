/*
 * Answers the task engine's questions about the machine through the Win32 API, behind an interface
 * that another system can implement. A folder query that fails gives an empty string, and the
 * drive root, cut from the Windows folder, is then empty too. The network check takes its drive
 * type from the system passed in, not from Windows directly.
 */
#include "ScanTaskSystem.h"

#include "BDScannerRegistry.h"

namespace {

CString FolderFrom(UINT(WINAPI* query)(LPWSTR, UINT)) {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = query(folder, MAX_PATH);
  // When the buffer is too small the query returns the size it needs, so a value of MAX_PATH or
  // more means no usable text.
  if (length == 0 || length >= MAX_PATH) return CString();
  return folder;
}

}  // namespace

CString CScanTaskSystem::WindowsFolder() { return FolderFrom(GetWindowsDirectoryW); }

CString CScanTaskSystem::SystemFolder() { return FolderFrom(GetSystemDirectoryW); }

CString CScanTaskSystem::TempFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return CString();
  return folder;
}

CString CScanTaskSystem::WindowsDriveRoot() { return WindowsFolder().Left(3); }

CString CScanTaskSystem::DriveRoot(wchar_t letter) {
  CString root;
  root.Format(L"%c:\\", letter);
  return root;
}

bool CScanTaskSystem::IsNt6OrLater() {
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  if (!GetVersionExW(&version)) return false;
  return version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion > 5;
}

UINT CScanTaskSystem::DriveType(const CString& root) { return GetDriveTypeW(root); }

IBDScanner* CScanTaskSystem::Engine() { return GetBDScanner(); }

bool IsNetworkPath(const CString& path, IScanTaskSystem& system) {
  if (path.GetLength() >= 2 && path[0] == L'\\' && path[1] == L'\\') return true;
  if (path.IsEmpty()) return false;
  // Only the first character counts: "D:\a.exe" asks about "D:\".
  const UINT type = system.DriveType(system.DriveRoot(path[0]));
  return type == DRIVE_NO_ROOT_DIR || type == DRIVE_REMOTE;
}

CString WithBackslash(const CString& path) {
  if (path.GetLength() > 0 && path[path.GetLength() - 1] == L'\\') return path;
  return path + L"\\";
}

IScanTaskSystem& IScanTaskSystem::Default() {
  static CScanTaskSystem system;
  return system;
}
