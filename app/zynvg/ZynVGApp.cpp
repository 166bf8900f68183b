/*
 * Carries the process from command line to termination inside InitInstance. Starts that are handed
 * over or end at once return before any skin or window work; otherwise the main window is created,
 * Run blocks until WM_QUIT, and the process then terminates itself. An early FALSE sends the
 * framework to ExitInstance, which balances CoInitialize.
 */
#include "ZynVGApp.h"

#include <objbase.h>

#include <memory>

#include "CountTaskManager.h"
#include "CtrlFactory.h"
#include "Dlg_Main.h"
#include "FCSkinUIManager.h"
#include "RunValues.h"
#include "SkinPackages.h"
#include "resource.h"

namespace {

CMyZynVGApp theApp;

}  // namespace

CMyZynVGApp& GetZynVGApp() { return theApp; }

CMyZynVGApp::CMyZynVGApp() : CWinApp(nullptr), m_bExited(FALSE) {}

CMyZynVGApp::~CMyZynVGApp() = default;

BOOL CMyZynVGApp::InitInstance() {
  CoInitialize(nullptr);
  CZynvgStartup startup(GetCommandLineW(), m_lpCmdLine);
  if (startup.HandOverListFile()) return FALSE;
  if (startup.EndsAtOnce()) return FALSE;
  CZynvgRunValues& run = CZynvgRunValues::Get();
  run.m_bAutorun = startup.HasAutorunSwitch();
  if (startup.HandOverPath()) return FALSE;
  if (startup.CheckSingleInstance(!run.m_bAutorun)) return FALSE;
  m_crashReporter.Initialize();
  AfxEnableControlContainer();
  Enable3dControls();
  ExpandSkinPackagesWithRetry(GetSkinFolder());
  AllowHandOverMessages();
  RegisterMainWindowClass(m_hInstance);

  HANDLE self = nullptr;
  if (CreateMainWindow(startup)) {
    self = OpenProcess(PROCESS_TERMINATE, FALSE, GetCurrentProcessId());
    Run();
  } else {
    ExitInstance();
  }
  startup.CloseSingleInstance();
  // Cleared because MFC destroys a main window still set here when InitInstance returns FALSE.
  m_pMainWnd = nullptr;
  if (self) TerminateProcess(self, 0);
  return FALSE;
}

BOOL CMyZynVGApp::CreateMainWindow(CZynvgStartup& startup) {
  SelectDefaultSkin();
  SetCtrlFactory(std::make_unique<CCtrlFactory>());
  const CString title = GetLanguageCString(L"VG.Main.Title");
  if (!title.IsEmpty()) {
    // MFC releases m_pszAppName with free, so the replacement must come from _wcsdup.
    free(const_cast<LPWSTR>(m_pszAppName));
    m_pszAppName = _wcsdup(title);
  }
  m_pMainDialog.reset(new CDlg_Main(&m_crashReporter));
  m_pMainWnd = m_pMainDialog.get();
  CProtectSettings& settings = GetAppSettings();
  settings.m_nGameMode = 0;
  settings.m_bGameModeByHand = 0;
  if (!m_pMainDialog->Create(IDD_ZYNVG_MAIN, nullptr)) {
    m_pMainWnd = nullptr;
    return FALSE;
  }
  if (!CZynvgRunValues::Get().m_bAutorun) m_pMainDialog->ShowWindow(SW_SHOW);
  // Needs the window handle, so it follows Create.
  startup.PostHandOvers(m_pMainDialog->m_hWnd);
  return TRUE;
}

int CMyZynVGApp::ExitInstance() {
  // Run calls this on WM_QUIT and a failed start calls it directly; the flag keeps CoUninitialize
  // from running twice.
  if (m_bExited) return 0;
  m_bExited = TRUE;
  CoUninitialize();
  CCountTaskManager::Release();
  return CWinApp::ExitInstance();
}
