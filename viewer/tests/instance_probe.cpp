// The viewer's start-up in the order of its application object, with a plain dialog titled like
// the main window in place of the main dialog: staged as ZynRidad.exe for the single-instance
// tests. The dialog closes on WM_CLOSE; the exit code is 0 for the copy that ran it and 1 for a
// copy that found another one running.
#include <afxwin.h>
#include <objbase.h>

#include "ViewerStartup.h"
#include "instance_probe_ids.h"

namespace {

class CProbeApp : public CWinApp {
 public:
  BOOL InitInstance() override;
  int ExitInstance() override { return m_exitCode; }

 private:
  int m_exitCode = 0;
};

CProbeApp theApp;

BOOL CProbeApp::InitInstance() {
  CallCrashReporter(kCrashReportInitialize);
  AfxEnableControlContainer();
  Enable3dControls();
  CoInitialize(nullptr);
  NamedMutexGuard guard(kViewerMutexName, TRUE);
  if (!guard.Acquire()) {
    RaiseRunningViewer();
    m_exitCode = 1;
    return FALSE;
  }
  CDialog dialog(IDD_PROBE_MAIN);
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  CallCrashReporter(kCrashReportOnExiting);
  return FALSE;
}

}  // namespace
