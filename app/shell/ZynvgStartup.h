// The start of the main program before its window exists, step by step for the application
// object's InitInstance:
//
//   CZynvgStartup startup(GetCommandLineW(), m_lpCmdLine);
//   CoInitialize(nullptr);
//   if (startup.HandOverListFile()) return FALSE;          // a running copy scans the list
//   if (startup.EndsAtOnce()) return FALSE;                // "/check", "/regav", "/unregav"
//   CZynvgRunValues::Get().m_bAutorun = startup.HasAutorunSwitch();
//   if (startup.HandOverPath()) return FALSE;              // a running copy scans the path
//   if (startup.CheckSingleInstance(!autorun)) return FALSE;
//   crashReporter.Initialize();
//   ExpandSkinPackagesWithRetry(GetSkinFolder());
//   AllowHandOverMessages();
//   RegisterMainWindowClass(AfxGetInstanceHandle());
//   ... the toolkit, the control factory, the main dialog (template 102, class ZynVGClass) ...
//   startup.PostHandOvers(mainWindow);                     // 0x8050, then 0x8056
//   ... the message loop ...
//   startup.CloseSingleInstance();
#pragma once

#include <afxwin.h>

// The main window's class: a copy of the dialog class "#32770" under this name, so that a second
// copy (and the auxiliary program) finds the running main window with FindWindowW.
constexpr LPCWSTR kMainWindowClass = L"ZynVGClass";
// The single-instance mutex (a local name).
constexpr LPCWSTR kSingleInstanceMutex = L"ZynVGMutex";
// WM_COPYDATA kinds of a hand-over to the running main window.
constexpr ULONG_PTR kCopyDataListFile = 0x4B4B01;
constexpr ULONG_PTR kCopyDataPath = 0x4B4B02;
// WM_COMMAND to the running main window: show and raise it.
constexpr UINT kCommandShowMainWindow = 10001;
// Posted to the new main window with a heap CString* in wParam (PostText), which the handler
// takes with TakePostedText and so owns.
constexpr UINT WM_ZYN_SCAN_LIST_FILE = 0x8050;
constexpr UINT WM_ZYN_SCAN_PATH = 0x8056;

class CZynvgStartup {
 public:
  // `processCommandLine` is the whole command line (program path included), in which the
  // switches are looked for; `appCommandLine` is the text after the program path (MFC's
  // m_lpCmdLine), which names a list file or a path.
  CZynvgStartup(LPCWSTR processCommandLine, LPCWSTR appCommandLine);
  ~CZynvgStartup();
  CZynvgStartup(const CZynvgStartup&) = delete;
  CZynvgStartup& operator=(const CZynvgStartup&) = delete;

  // Case-insensitive search of the switch anywhere in the whole command line.
  static BOOL HasSwitch(LPCWSTR commandLine, LPCWSTR name);
  BOOL HasAutorunSwitch() const { return HasSwitch(m_processCommandLine, L"/autorun"); }
  BOOL HasCheckSwitch() const { return HasSwitch(m_processCommandLine, L"/check"); }
  BOOL HasRegavSwitch() const { return HasSwitch(m_processCommandLine, L"/regav"); }
  BOOL HasUnregavSwitch() const { return HasSwitch(m_processCommandLine, L"/unregav"); }
  // "/check", "/regav" or "/unregav": such a start ends at once and does nothing else.
  BOOL EndsAtOnce() const { return HasCheckSwitch() || HasRegavSwitch() || HasUnregavSwitch(); }

  // The context menu's start, "sysmenu \"<list file>\"": TRUE when the list file was handed to
  // the running main window (the start ends); otherwise the list file is kept for PostHandOvers.
  BOOL HandOverListFile();
  // A start with one existing file or folder (quotes and blanks around it removed): TRUE when
  // it was handed to the running main window; otherwise the path is kept for PostHandOvers.
  BOOL HandOverPath();
  // Creates the mutex ZynVGMutex, initially owned. TRUE when another copy holds it; then, with
  // `notify`, the running main window is sent WM_COMMAND 10001 first.
  BOOL CheckSingleInstance(BOOL notify);
  void CloseSingleInstance();

  // Posts what was kept to the new main window: 0x8050 with the list file, then 0x8056 with the
  // path, each through PostText.
  void PostHandOvers(HWND mainWindow);

  const CString& ListFile() const { return m_listFile; }
  const CString& ScanPath() const { return m_scanPath; }

 private:
  CString m_processCommandLine;
  CString m_appCommandLine;
  CString m_listFile;
  CString m_scanPath;
  HANDLE m_mutex;
};

// The running main window (class ZynVGClass), or null.
HWND FindRunningMainWindow();
// Sends `text` as WM_COPYDATA of kind `kind` to `window`: (n + 2) zero-filled UTF-16 units
// holding the n characters and two zero units.
void SendHandOver(HWND window, ULONG_PTR kind, const CString& text);

// Lets WM_COPYDATA through the process's message filter, so that a copy started at a lower
// integrity level can still hand requests over.
BOOL AllowHandOverMessages();

// Registers ZynVGClass as a copy of "#32770" in `instance`; FALSE when the dialog class cannot be
// read or the class not registered.
BOOL RegisterMainWindowClass(HINSTANCE instance);

// The maker's crash reporter, CrashReport.dll of the program folder (loaded by its full path,
// never searched for): Initialize at start-up, OnExiting at exit. A missing library or export
// changes nothing. The library stays loaded for the life of the process.
class CCrashReporter {
 public:
  // `folder` with a trailing backslash; by default the program folder.
  explicit CCrashReporter(LPCWSTR folder = nullptr);
  // Loads the library (the first time) and calls its "Initialize"; TRUE when it was called.
  BOOL Initialize();
  // Calls "OnExiting" of a loaded library; TRUE when it was called.
  BOOL OnExiting();
  BOOL IsLoaded() const { return m_module != nullptr; }

 private:
  BOOL Call(const char* name);
  CString m_path;
  HMODULE m_module;
};
