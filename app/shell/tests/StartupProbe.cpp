// The main program's start-up without its skinned window: an application object that runs the
// start-up steps in the main program's order, with a stand-in main window of class ZynVGClass
// (template 102). It records in events.txt beside itself, one UTF-8 line each, what a test needs
// to see: how the start ended, the skin expansion, and every hand-over the window receives.
// WM_CLOSE to the window ends it; the exit code says how the start ended (see Ending).
#include <afxwin.h>

#include <cstdio>
#include <memory>
#include <string>

#include "PostedText.h"
#include "ProtectSettings.h"
#include "RunValues.h"
#include "SkinPackages.h"
#include "ZynvgStartup.h"

namespace {

// Exit codes.
enum Ending { kRanAndClosed = 0, kHandedOver = 10, kEndedAtOnce = 11, kSecondCopy = 12, kNoWindow = 13 };

// The file is opened and closed for each line, so a test can read it while the probe runs. The
// line break comes last and marks the line as complete.
void Record(const CString& line) {
  const CString path = GetModuleFolder() + L"events.txt";
  const int size = WideCharToMultiByte(CP_UTF8, 0, line, line.GetLength(), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line, line.GetLength(), &bytes[0], size, nullptr, nullptr);
  bytes += "\n";
  // Append access puts each write at the end of the file, and the sharing flags let a second copy
  // and the test use it at the same time.
  const HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

// Must be created with new, since it deletes itself once its window is gone.
class CProbeWindow : public CDialog {
 public:
  CProbeWindow() = default;

 protected:
  afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* data) {
    CString line;
    line.Format(L"copydata %lX %lu", static_cast<unsigned long>(data->dwData), data->cbData);
    const BYTE* bytes = static_cast<const BYTE*>(data->lpData);
    // Only the first byte gets a blank before it, so the data forms one unbroken run of hex digits
    // that a test can compare as a single word.
    for (DWORD i = 0; i < data->cbData; ++i) line.AppendFormat(i == 0 ? L" %02X" : L"%02X", bytes[i]);
    Record(line);
    return TRUE;
  }
  afx_msg LRESULT OnScanListFile(WPARAM wParam, LPARAM) {
    // The posted pointer changes hands here and the text is freed on return. A null result means
    // that the value was not accepted as a posted text.
    const std::unique_ptr<CString> text = TakePostedText(wParam);
    Record(text ? L"list " + *text : CString(L"list refused"));
    return 0;
  }
  afx_msg LRESULT OnScanPath(WPARAM wParam, LPARAM) {
    const std::unique_ptr<CString> text = TakePostedText(wParam);
    Record(text ? L"path " + *text : CString(L"path refused"));
    return 0;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kCommandShowMainWindow) {
      Record(L"command 10001");
      ShowWindow(SW_SHOW);
      SetForegroundWindow();
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }
  // The window is modeless, so it has to be destroyed outright. As it is the main window, MFC then
  // ends the message loop.
  afx_msg void OnClose() { DestroyWindow(); }
  void PostNcDestroy() override { delete this; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeWindow, CDialog)
  ON_WM_COPYDATA()
  ON_WM_CLOSE()
  ON_MESSAGE(WM_ZYN_SCAN_LIST_FILE, OnScanListFile)
  ON_MESSAGE(WM_ZYN_SCAN_PATH, OnScanPath)
END_MESSAGE_MAP()

class CProbeApp : public CWinApp {
 public:
  // The order matters: hand-overs and ending switches come before the single-instance check, and
  // the window comes after all of them. Each way out passes through End and returns FALSE, because
  // the message loop is run here and not by AfxWinMain.
  BOOL InitInstance() override {
    CoInitialize(nullptr);
    CZynvgStartup startup(GetCommandLineW(), m_lpCmdLine);
    if (startup.HandOverListFile()) return End(kHandedOver, L"handed over the list file");
    if (startup.EndsAtOnce()) return End(kEndedAtOnce, L"ended at once");
    CZynvgRunValues::Get().m_bAutorun = startup.HasAutorunSwitch();
    if (startup.HandOverPath()) return End(kHandedOver, L"handed over the path");
    // A start with "/autorun" passes FALSE, so it ends without raising the running copy.
    if (startup.CheckSingleInstance(!CZynvgRunValues::Get().m_bAutorun)) return End(kSecondCopy, L"second copy");
    CCrashReporter reporter;
    reporter.Initialize();
    const DWORD before = GetTickCount();
    const BOOL expanded = ExpandSkinPackagesWithRetry(GetSkinFolder());
    CString skins;
    skins.Format(L"skins %d %lu", expanded, GetTickCount() - before);
    Record(skins);
    AllowHandOverMessages();
    // The dialog template names this class, so it must be registered before Create.
    if (!RegisterMainWindowClass(m_hInstance)) return End(kNoWindow, L"no window class");
    CProbeWindow* window = new CProbeWindow;
    m_pMainWnd = window;
    if (!window->Create(102)) {
      delete window;
      m_pMainWnd = nullptr;
      return End(kNoWindow, L"no window");
    }
    if (!CZynvgRunValues::Get().m_bAutorun) window->ShowWindow(SW_SHOW);
    // Posted texts wait in the queue until Run, so "ready" is recorded before any "list" or "path"
    // line.
    startup.PostHandOvers(window->m_hWnd);
    Record(CZynvgRunValues::Get().m_bAutorun ? L"ready hidden" : L"ready shown");
    Run();
    reporter.OnExiting();
    // The window has deleted itself by now, and AfxWinMain would destroy whatever m_pMainWnd still
    // points to after a FALSE result.
    m_pMainWnd = nullptr;
    startup.CloseSingleInstance();
    return End(kRanAndClosed, L"closed");
  }
  // Once: AfxWinMain calls it again after InitInstance's FALSE.
  int ExitInstance() override {
    if (!m_bExited) CWinApp::ExitInstance();
    m_bExited = true;
    return m_ending;
  }

 private:
  // Keeps the ending for ExitInstance, which turns it into the exit code, and returns the FALSE
  // that InitInstance passes on.
  BOOL End(Ending ending, LPCWSTR what) {
    m_ending = ending;
    Record(CString(L"end ") + what);
    return FALSE;
  }
  Ending m_ending = kRanAndClosed;
  bool m_bExited = false;
};

CProbeApp theApp;

}  // namespace
