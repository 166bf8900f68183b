/*
 * Small helpers for the main program: resource texts and version, starting other programs, disk
 * and memory figures, file paths and dialog binding. They are mostly independent of each other;
 * RunAndWait relies on QuoteProgramPath, which relies on ProgramEnd to find where the program name
 * stops.
 */
#include "MainHelpers.h"

#include <shellapi.h>

#include "ProtectSettings.h"
#include "SystemFunctions.h"
#include "ZynHandle.h"

namespace {

const DWORD kWaitBeforeCursorMs = 1000;

// Where the program of an unquoted command line ends.
int ProgramEnd(const CString& command) {
  CString lower(command);
  lower.MakeLower();
  // An ".exe" counts only at the end or before a blank, so in "C:\a.exe.d\b.exe /x" the first one
  // is passed over and the second ends the program. Without a match the first blank ends it.
  for (int at = lower.Find(L".exe"); at >= 0; at = lower.Find(L".exe", at + 1)) {
    const int end = at + 4;
    if (end == lower.GetLength() || lower[end] == L' ' || lower[end] == L'\t') return end;
  }
  const int blank = command.FindOneOf(L" \t");
  return blank < 0 ? command.GetLength() : blank;
}

// Shows the wait cursor while it lives.
class WaitCursor {
 public:
  WaitCursor() : m_previous(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { SetCursor(m_previous); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR m_previous;
};

}  // namespace

CString LoadResString(UINT id) {
  CString text;
  if (!text.LoadString(id)) text.Empty();
  return text;
}

CString GetOwnVersion() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  CString version;
  if (length == 0 || length >= MAX_PATH || !GetFileVersionString(path, version)) version.Empty();
  return version;
}

CString QuoteProgramPath(LPCWSTR commandLine) {
  CString command(commandLine ? commandLine : L"");
  command.TrimLeft();
  if (command.IsEmpty() || command[0] == L'"') return command;
  const int end = ProgramEnd(command);
  // "C:\My Files\a.exe /x" becomes "\"C:\My Files\a.exe\" /x", so the blank in the folder no
  // longer splits the program name.
  return L"\"" + command.Left(end) + L"\"" + command.Mid(end);
}

BOOL RunAndWait(LPCWSTR commandLine, LPCWSTR folder, DWORD waitMs) {
  const CString quoted = QuoteProgramPath(commandLine);
  if (quoted.IsEmpty() || quoted.GetLength() >= kRunCommandChars) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  // CreateProcessW may write into its command line, so it gets a writable copy; the length check
  // above leaves room for the terminator.
  wchar_t buffer[kRunCommandChars] = {};
  wcscpy(buffer, quoted);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(nullptr, buffer, nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &info)) return FALSE;
  CloseHandle(info.hThread);
  const ZynKernelHandle process(info.hProcess);
  // The wait cursor appears only for slow programs: with waitMs 5000, the first 1000 pass without
  // it and the other 4000 with it.
  const DWORD first = waitMs < kWaitBeforeCursorMs ? waitMs : kWaitBeforeCursorMs;
  if (WaitForSingleObject(process.Get(), first) == WAIT_TIMEOUT && waitMs > kWaitBeforeCursorMs) {
    const WaitCursor cursor;
    WaitForSingleObject(process.Get(), waitMs - kWaitBeforeCursorMs);
  }
  // TRUE says that the program was started; it may still be running when the time is up, and its
  // exit code is not read.
  return TRUE;
}

BOOL OpenAddRemovePrograms() {
  const HINSTANCE result = ShellExecuteW(nullptr, L"open", L"control", L"appwiz.cpl", nullptr, SW_SHOW);
  // ShellExecuteW reports success by a value above 32.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

int GetSystemDriveFreeMB() {
  wchar_t system[MAX_PATH] = {};
  if (GetSystemDirectoryW(system, MAX_PATH) < 3) return 0;
  // Cuts the path down to the drive's root, such as "C:\".
  system[3] = L'\0';
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (!GetDiskFreeSpaceW(system, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)) return 0;
  // Shifting before multiplying keeps the product small: 8 sectors of 512 bytes are 4 KB, and
  // 2,621,440 free clusters >> 10 are 2560, giving 10240 MB. Both shifts round down.
  return static_cast<int>(((sectorsPerCluster * bytesPerSector) >> 10) * (freeClusters >> 10));
}

BOOL TrimWorkingSet(SIZE_T minimum, SIZE_T maximum) {
  const ZynKernelHandle self(OpenProcess(PROCESS_SET_QUOTA, FALSE, GetCurrentProcessId()));
  return self && SetProcessWorkingSetSize(self.Get(), minimum, maximum);
}

CString GetUpdateInfoPath() { return GetModuleFolder() + L"Plugins\\update.txt"; }
CString GetEngineCachePath() { return GetModuleFolder() + L"Plugins\\cache.000"; }

// Fills the slot once and leaves it alone in later data exchanges. When the control has no
// permanent CWnd object yet, the slot stays null and the next exchange tries again.
void BindDlgItem(CDataExchange* pDX, int id, CWnd** slot) {
  if (!pDX || !slot || *slot) return;
  *slot = CWnd::FromHandlePermanent(pDX->PrepareCtrl(id));
}
