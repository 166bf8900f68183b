// zynvg_tray_host.exe: the main window of Zynvg.exe with recorders at two of its seams, for the
// host tests of the tray and the exit path. Staged beside the program folder's files, it starts
// the toolkit with the product skin, creates and shows the main window as Zynvg.exe does, runs
// the message loop and prints, one line each (UTF-8):
//   notify ADD|MODIFY|DELETE ID RESULT TIP   every notification-area record the window passes to
//                                           the shell (which still gets it)
//   failure-actions RESET TYPE/DELAY...      the service's failure actions the exit path sets
//                                           (the service manager still gets them)
//   exit CODE                                the message loop ended
#include <afxwin.h>

#include <memory>

#include "Dlg_Main.h"
#include "FCSkinUIManager.h"
#include "FCTrayIconWndBase.h"
#include "MonitorCheck.h"
#include "PrintLine.h"
#include "RunValues.h"
#include "ZynvgStartup.h"
#include "resource.h"

namespace {

void Print(const CString& line) { PrintLine(static_cast<LPCWSTR>(line)); }

class CRecordingNotifySystem : public FCNotifyIconSystem {
 public:
  BOOL NotifyIcon(DWORD message, NOTIFYICONDATAW* data) override {
    const BOOL result = FCNotifyIconSystem::NotifyIcon(message, data);
    const wchar_t* name = message == NIM_ADD ? L"ADD" : message == NIM_MODIFY ? L"MODIFY" : message == NIM_DELETE ? L"DELETE" : L"OTHER";
    CString line;
    line.Format(L"notify %s %u %d %s", name, data->uID, result ? 1 : 0, (data->uFlags & NIF_TIP) ? data->szTip : L"");
    Print(line);
    return result;
  }
};

class CRecordingMonitorSystem : public CMonitorCheckSystem {
 public:
  BOOL ChangeConfig2(SC_HANDLE service, DWORD level, void* info) override {
    if (level == SERVICE_CONFIG_FAILURE_ACTIONS) {
      const auto* failure = static_cast<const SERVICE_FAILURE_ACTIONSW*>(info);
      CString line;
      line.Format(L"failure-actions %lu", failure->dwResetPeriod);
      for (DWORD i = 0; i < failure->cActions; ++i) {
        CString action;
        action.Format(L" %d/%lu", static_cast<int>(failure->lpsaActions[i].Type), failure->lpsaActions[i].Delay);
        line += action;
      }
      Print(line);
    }
    return CMonitorCheckSystem::ChangeConfig2(service, level, info);
  }
};

class CTrayHostApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    SetNotifyIconSystem(&m_notify);
    RegisterMainWindowClass(m_hInstance);
    SelectDefaultSkin();
    CProtectSettings& settings = GetAppSettings();
    settings.m_nGameMode = 0;
    settings.m_bGameModeByHand = 0;
    m_window.reset(new CDlg_Main(&m_crashReporter, nullptr, m_monitor));
    m_pMainWnd = m_window.get();
    int code = 1;
    if (m_window->Create(IDD_ZYNVG_MAIN, nullptr)) {
      m_window->ShowWindow(SW_SHOW);
      code = Run();
    }
    CString line;
    line.Format(L"exit %d", code);
    Print(line);
    m_pMainWnd = nullptr;
    SetNotifyIconSystem(nullptr);
    ExitProcess(static_cast<UINT>(code));
  }

 private:
  CRecordingNotifySystem m_notify;
  CRecordingMonitorSystem m_monitor;
  CCrashReporter m_crashReporter;
  std::unique_ptr<CDlg_Main> m_window;
};

CTrayHostApp theApp;

}  // namespace
