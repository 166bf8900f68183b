/*
 * Runs the viewer's whole life inside InitInstance, with the mutex guard in scope until the main
 * dialog has closed.
 */
#include "ZynRidadApp.h"

#include <FCSkinUIManager.h>
#include <objbase.h>

#include <memory>

#include "Dlg_RidadMain.h"
#include "ViewerStartup.h"

CZynRidadApp theApp;

BOOL CZynRidadApp::InitInstance() {
  CallCrashReporter(kCrashReportInitialize);
  AfxEnableControlContainer();
  Enable3dControls();
  CoInitialize(nullptr);
  NamedMutexGuard guard(kViewerMutexName, TRUE);
  if (!guard.Acquire()) {
    RaiseRunningViewer();
    return FALSE;
  }
  SelectDefaultSkin();
  {
    std::unique_ptr<CDlg_RidadMain> dialog(new CDlg_RidadMain(nullptr));
    m_pMainWnd = dialog.get();
    dialog->DoModal();
    // Cleared while the dialog object still exists, so the application never keeps a pointer to a
    // destroyed one.
    m_pMainWnd = nullptr;
    CallCrashReporter(kCrashReportOnExiting);
  }
  return FALSE;
}
