/*
 * Decides whether this start hands its work to a running copy or goes on to open its own window.
 * The hand-over methods parse the command line and look for the running main window: if it exists,
 * the text is sent there and the caller ends; if not, the text stays in a member until
 * PostHandOvers, which needs the new window. The mutex is held from CheckSingleInstance until it
 * is closed or the object is destroyed. The crash reporter is independent of this and calls its
 * library's exports by name.
 */
#include "ZynvgStartup.h"

#include <shlwapi.h>

#include <vector>

#include "PostedText.h"
#include "ProtectSettings.h"
#include "SystemFunctions.h"
#include "ZynHandle.h"

namespace {

const wchar_t kListFilePrefix[] = L"sysmenu \"";

}  // namespace

CZynvgStartup::CZynvgStartup(LPCWSTR processCommandLine, LPCWSTR appCommandLine)
    : m_processCommandLine(processCommandLine),
      m_appCommandLine(appCommandLine),
      m_mutex(nullptr) {}

CZynvgStartup::~CZynvgStartup() { CloseSingleInstance(); }

BOOL CZynvgStartup::HasSwitch(LPCWSTR commandLine, LPCWSTR name) {
  return commandLine && name && StrStrIW(commandLine, name) != nullptr;
}

BOOL CZynvgStartup::HandOverListFile() {
  // The prefix must open the text. From sysmenu "C:\list.txt", Mid drops 9 characters and
  // TrimRight the closing quote, leaving C:\list.txt.
  if (m_appCommandLine.Find(kListFilePrefix) != 0) return FALSE;
  CString listFile = m_appCommandLine.Mid(static_cast<int>(wcslen(kListFilePrefix)));
  listFile.TrimRight(L'"');
  if (const HWND running = FindRunningMainWindow()) {
    SendHandOver(running, kCopyDataListFile, listFile);
    return TRUE;
  }
  m_listFile = listFile;
  return FALSE;
}

BOOL CZynvgStartup::HandOverPath() {
  CString path(m_appCommandLine);
  path.Trim();
  path.Trim(L'"');
  if (path.IsEmpty() || !PathFileExistsW(path)) return FALSE;
  if (const HWND running = FindRunningMainWindow()) {
    SendHandOver(running, kCopyDataPath, path);
    return TRUE;
  }
  m_scanPath = path;
  return FALSE;
}

BOOL CZynvgStartup::CheckSingleInstance(BOOL notify) {
  // A handle kept from an earlier call would make the new mutex look like another copy's.
  CloseSingleInstance();
  m_mutex = CreateMutexW(nullptr, TRUE, kSingleInstanceMutex);
  // GetLastError must be read directly after CreateMutexW, before another call can change it. If
  // no mutex can be created, the start goes on as the first copy.
  if (!m_mutex || GetLastError() != ERROR_ALREADY_EXISTS) return FALSE;
  if (notify) {
    if (const HWND running = FindRunningMainWindow()) SendMessageW(running, WM_COMMAND, kCommandShowMainWindow, 0);
  }
  return TRUE;
}

void CZynvgStartup::CloseSingleInstance() {
  if (m_mutex) CloseHandle(m_mutex);
  // Clearing the handle lets the destructor run after an explicit close without closing it twice.
  m_mutex = nullptr;
}

void CZynvgStartup::PostHandOvers(HWND mainWindow) {
  if (!m_listFile.IsEmpty()) PostText(mainWindow, WM_ZYN_SCAN_LIST_FILE, m_listFile);
  if (!m_scanPath.IsEmpty()) PostText(mainWindow, WM_ZYN_SCAN_PATH, m_scanPath);
}

HWND FindRunningMainWindow() { return FindWindowW(kMainWindowClass, nullptr); }

void SendHandOver(HWND window, ULONG_PTR kind, const CString& text) {
  const size_t units = static_cast<size_t>(text.GetLength()) + 2;
  std::vector<wchar_t> buffer(units, L'\0');
  wmemcpy(buffer.data(), text, static_cast<size_t>(text.GetLength()));
  COPYDATASTRUCT data = {};
  data.dwData = kind;
  data.cbData = static_cast<DWORD>(units * sizeof(wchar_t));
  data.lpData = buffer.data();
  // SendMessageW returns only after the receiver has handled the message, so the local buffer
  // outlives its use; for "ab" it holds 4 units, 8 bytes.
  SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

BOOL AllowHandOverMessages() {
  const UINT messages[] = {WM_COPYDATA};
  return AllowWindowMessages(messages, 1, TRUE);
}

BOOL RegisterMainWindowClass(HINSTANCE instance) {
  WNDCLASSW dialogClass = {};
  if (!GetClassInfoW(instance, L"#32770", &dialogClass)) return FALSE;
  // The copied structure keeps the dialog class's window procedure, so the window still behaves as
  // a dialog; just the name and owner change.
  dialogClass.lpszClassName = kMainWindowClass;
  dialogClass.hInstance = instance;  // the program's class, which its dialog template names
  return AfxRegisterClass(&dialogClass);
}

CCrashReporter::CCrashReporter(LPCWSTR folder)
    : m_path((folder ? CString(folder) : GetModuleFolder()) + L"CrashReport.dll"), m_module(nullptr) {}

BOOL CCrashReporter::Initialize() {
  // By its full path only: a missing library is not looked for in the current folder or PATH.
  if (!m_module) m_module = LoadLibraryExW(m_path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  return Call("Initialize");
}
BOOL CCrashReporter::OnExiting() { return Call("OnExiting"); }

BOOL CCrashReporter::Call(const char* name) {
  using Export = int (*)();
  const Export function = m_module ? ZynGetProc<Export>(m_module, name) : nullptr;
  if (!function) return FALSE;
  // The export's result is dropped: TRUE says that it was called, not that it succeeded.
  function();
  return TRUE;
}
