/*
 * Installs the driver by one of two ways and tells whether it is installed. The INF installer runs
 * first as a child process, which is polled while its windows are answered. Unless it ends well
 * and the driver file and an ImagePath value are then found, the service key is restored from a
 * saved hive and the driver file is copied. Only the paths given at construction decide which file
 * and keys are used; no result is kept between calls.
 */
#include "MonitorCheckDriver.h"

#include <shlwapi.h>

#include "ZynHandle.h"

namespace {

const int kInstallerPasses = 100;
const DWORD kInstallerStepMs = 100;
const UINT kInstallerContinueCommand = 5303;
const LONG kInstallerDialogWidth = 200;

bool FileExists(const CString& path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CanReadImagePath(const CString& key) {
  DWORD type = 0, bytes = 0;
  // Without a data buffer only type and size are asked for, so success means that the value
  // exists, whatever it holds.
  return SHGetValueW(HKEY_LOCAL_MACHINE, key, L"ImagePath", &type, nullptr, &bytes) ==
         ERROR_SUCCESS;
}

bool EnableOnePrivilege(HANDLE token, LPCWSTR name) {
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  // AdjustTokenPrivileges succeeds even when the token lacks the privilege; only GetLastError
  // tells, so it must be read directly after that call.
  return LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid) &&
         AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
         GetLastError() == ERROR_SUCCESS;
}

// The installer's window: the active window of its main thread, else the window at the centre
// of the screen when it belongs to the installer.
HWND FindInstallerWindow(const PROCESS_INFORMATION& installer, HWND& active) {
  GUITHREADINFO gui = {};
  gui.cbSize = sizeof gui;
  active = GetGUIThreadInfo(installer.dwThreadId, &gui) ? gui.hwndActive : nullptr;
  if (active != nullptr) return active;
  const POINT centre = {GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2};
  HWND window = WindowFromPoint(centre);
  DWORD owner = 0;
  if (window != nullptr) GetWindowThreadProcessId(window, &owner);
  // owner stays 0 when no window was found. On this path active is null, so RunInstaller can judge
  // the window's width but posts no command to it.
  return owner == installer.dwProcessId ? window : nullptr;
}

}  // namespace

CMonitorCheckDriver::CMonitorCheckDriver(const FilterDriverPaths& paths,
                                         IFilterDriverSystem& system)
    : m_paths(paths), m_system(system) {}

bool CMonitorCheckDriver::IsDriverInstalled() const {
  return FileExists(m_paths.systemDriverFile) &&
         (CanReadImagePath(m_paths.tdiKey) || CanReadImagePath(m_paths.serviceKey));
}

CString CMonitorCheckDriver::InstallerCommandLine(const CString& folder) {
  CString line;
  // InstallHinfSection takes everything after the mode as the INF's path, blanks included (it
  // strips no quotes), so the fixed path goes in as it is.
  line.Format(L"rundll32.exe SETUPAPI.DLL,InstallHinfSection DefaultInstall 128 %sbdfsfltr.inf",
              static_cast<LPCWSTR>(folder));
  // The fixed text takes 76 characters, so a folder of up to 183 still fits into 259.
  return line.GetLength() <= kMaxCommandLine ? line : CString();
}

bool CMonitorCheckDriver::InstallDriverInf(const CString& folder) const {
  if (RunInstaller(folder) && IsDriverInstalled()) return true;
  return RestoreDriverRegistry(folder);
}

// Runs the installer and helps it past its dialogs; true when it ended in time and no dialog
// refused the installation.
bool CMonitorCheckDriver::RunInstaller(const CString& folder) const {
  const CString line = InstallerCommandLine(folder);
  if (line.IsEmpty()) return false;  // a cut path would name another file
  // rundll32 from the system folder, never one found beside the service.
  const CString application = m_paths.systemFolder + L"\\rundll32.exe";
  // CreateProcessW may write into the command line, so it gets a buffer of its own.
  std::wstring buffer(static_cast<LPCWSTR>(line));
  PROCESS_INFORMATION installer = {};
  if (!m_system.StartProcess(application, &buffer[0], folder, &installer)) return false;
  ZynKernelHandle process(installer.hProcess), thread(installer.hThread);

  bool failed = false;
  DWORD wait = WaitForSingleObject(process.Get(), kInstallerStepMs);
  // With the wait before the loop this gives the installer 101 waits of 100 ms, about ten seconds.
  for (int pass = 0; pass < kInstallerPasses && wait == WAIT_TIMEOUT; ++pass) {
    HWND active = nullptr;
    HWND window = FindInstallerWindow(installer, active);
    RECT rect = {};
    if (window != nullptr && GetWindowRect(window, &rect) && rect.left != 0) {
      const LONG width = rect.right - rect.left;
      // An active window 400 pixels wide gets the continue command, again on each pass while it
      // stays. One 150 wide counts as a refusal: the installer's thread is told to quit, and
      // failed stays set even if the process then ends in time. At exactly 200 nothing is done.
      if (width > kInstallerDialogWidth && active != nullptr)
        PostMessageW(active, WM_COMMAND, kInstallerContinueCommand, 0);
      else if (width < kInstallerDialogWidth) {
        failed = true;
        PostThreadMessageW(installer.dwThreadId, WM_QUIT, 0, 0);
      }
    }
    wait = WaitForSingleObject(process.Get(), kInstallerStepMs);
  }
  if (wait == WAIT_TIMEOUT) failed = true;
  process.Reset();
  thread.Reset();
  Sleep(500);
  return !failed;
}

bool CMonitorCheckDriver::RestoreDriverRegistry(const CString& folder) const {
  // RegRestoreKeyW needs both privileges, so without them neither the file nor the key is touched.
  if (!EnablePrivilege()) return false;
  const CString target = m_paths.systemDriverFile;
  // A file that cannot be deleted can often still be renamed, which frees its name for the copy
  // below.
  if (FileExists(target) && !DeleteFileW(target))
    MoveFileExW(target, target + L".tmp", MOVEFILE_REPLACE_EXISTING);
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, m_paths.serviceKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) == ERROR_SUCCESS) {
    // REG_FORCE_RESTORE lets the restore go ahead even while handles to the key are open.
    RegRestoreKeyW(key, folder + L"bdfsfltr.reg", REG_FORCE_RESTORE);
    RegCloseKey(key);
  }
  return CopyFileW(folder + L"bdfsfltr.sys", target, FALSE) != FALSE;
}

bool CMonitorCheckDriver::EnablePrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
    return false;
  ZynKernelHandle owned(token);
  return EnableOnePrivilege(token, SE_BACKUP_NAME) && EnableOnePrivilege(token, SE_RESTORE_NAME);
}
