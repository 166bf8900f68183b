// CWinThread, CWinApp and the framework's global functions.
#include "afximpl.h"

#include <cstdlib>
#include <cwchar>

CWinThread::CWinThread() : m_pMainWnd(nullptr), m_msgCur(), m_nMsgLast(0) {
  // Made on the thread it runs: the main thread for the application object.
  AfxGetThreadState()->m_pCurrentWinThread = this;
}

CWinThread::~CWinThread() {
  _AFX_THREAD_STATE* state = AfxGetThreadState();
  // Another thread object may have registered since, and its entry must stay.
  if (state->m_pCurrentWinThread == this) state->m_pCurrentWinThread = nullptr;
}

// FALSE tells the caller not to enter Run, so a derived class has to return TRUE to get a message
// loop.
BOOL CWinThread::InitInstance() { return FALSE; }

// Alternates idle work with message handling. With an empty queue OnIdle(0) returns TRUE,
// OnIdle(1) returns FALSE, and PumpMessage then blocks until a message arrives. Idle work starts
// over only after a message that IsIdleMessage accepts.
int CWinThread::Run() {
  bool idle = true;
  LONG idleCount = 0;
  for (;;) {
    while (idle && !::PeekMessageW(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(idleCount++)) idle = false;
    }
    do {
      // WM_QUIT ends the loop; its wParam is still in m_msgCur for ExitInstance.
      if (!PumpMessage()) return ExitInstance();
      if (IsIdleMessage(&m_msgCur)) {
        idle = true;
        idleCount = 0;
      }
    } while (::PeekMessageW(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
  }
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) { return AfxPreTranslateMessage(pMsg); }

BOOL CWinThread::PumpMessage() {
  if (!::GetMessageW(&m_msgCur, nullptr, 0, 0)) return FALSE;
  // WM_KICKIDLE serves only to wake the loop, so it is not dispatched.
  if (m_msgCur.message != WM_KICKIDLE && !PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessageW(&m_msgCur);
  }
  return TRUE;
}

BOOL CWinThread::OnIdle(LONG lCount) {
  // Count 0 only asks for another call; cleanup waits for count 1.
  if (lCount <= 0) return TRUE;
  _AFX_THREAD_STATE* state = AfxGetThreadState();
  // Above depth 0 a handler may still hold pointers to temporary wrapper objects, for instance
  // while a modal dialog runs its own loop.
  if (state->m_nMsgDepth == 0) state->DeleteTempMaps();
  return FALSE;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg) { return AfxIsIdleMessage(pMsg, &m_ptCursorLast, &m_nMsgLast); }

int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

LRESULT CWinThread::ProcessWndProcException(CException* e, const MSG* pMsg) {
  return AfxProcessWndProcException(e, pMsg);
}

LRESULT AfxProcessWndProcException(CException* e, const MSG* pMsg) {
  if (pMsg->message == WM_CREATE) return -1;  // the window is not created
  // Without validation the window would stay invalid and Windows would send WM_PAINT again and
  // again.
  if (pMsg->message == WM_PAINT) {
    ::ValidateRect(pMsg->hwnd, nullptr);
    return 0;
  }
  UINT prompt = AFX_IDP_INTERNAL_FAILURE;
  LRESULT result = 0;
  if (pMsg->message == WM_COMMAND && pMsg->lParam == 0) {  // a menu command failed
    prompt = AFX_IDP_COMMAND_FAILURE;
    result = TRUE;
  }
  // CUserException produces no message: it signals that the user has been told already.
  if (dynamic_cast<CMemoryException*>(e))
    e->ReportError(MB_ICONEXCLAMATION | MB_SYSTEMMODAL, prompt);
  else if (!dynamic_cast<CUserException*>(e))
    e->ReportError(MB_ICONSTOP, prompt);
  return result;
}

namespace {

// The program's file name without its folder and extension.
CString ExeName() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(AfxGetInstanceHandle(), path, MAX_PATH);
  CString name = path;
  // ReverseFind gives -1 without a backslash, and adding 1 then keeps the whole path.
  // C:\Tools\Demo.v2.exe becomes Demo.v2.exe, and cutting at the last dot leaves Demo.v2.
  name = name.Mid(name.ReverseFind(L'\\') + 1);
  int dot = name.ReverseFind(L'.');
  return dot >= 0 ? name.Left(dot) : name;
}

}  // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_pszAppName(nullptr),
      m_pszExeName(nullptr),
      m_hInstance(AfxGetInstanceHandle()),
      m_lpCmdLine(nullptr),
      m_nCmdShow(SW_SHOWNORMAL) {
  AfxGetModuleState()->m_pCurrentWinApp = this;
  // Copied because the string from ExeName dies with this statement; the destructor frees it, so a
  // replacement must come from malloc or _wcsdup.
  m_pszExeName = _wcsdup(ExeName());
  CString title;
  if (lpszAppName)
    title = lpszAppName;
  else if (!title.LoadString(AFX_IDS_APP_TITLE))
    title = m_pszExeName;
  m_pszAppName = _wcsdup(title);
}

CWinApp::~CWinApp() {
  AFX_MODULE_STATE* module = AfxGetModuleState();
  if (module->m_pCurrentWinApp == this) module->m_pCurrentWinApp = nullptr;
  free(const_cast<LPTSTR>(m_pszAppName));
  free(const_cast<LPTSTR>(m_pszExeName));
}

BOOL CWinApp::InitApplication() { return TRUE; }

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
  // With no window to close, nothing would end the loop, so WM_QUIT is posted beforehand.
  if (!m_pMainWnd) AfxPostQuitMessage(0);
  return CWinThread::Run();
}

BOOL CWinApp::OnIdle(LONG lCount) { return CWinThread::OnIdle(lCount); }

int CWinApp::ExitInstance() { return CWinThread::ExitInstance(); }

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT) {
  HWND owner = ::GetActiveWindow();
  if (!owner) owner = AfxGetSafeHwnd(m_pMainWnd);
  // Puts the box above an open dialog and not behind it.
  if (owner) owner = ::GetLastActivePopup(owner);
  // Adds an icon only when the caller chose none: MB_YESNO gets the exclamation mark,
  // MB_RETRYCANCEL stays bare.
  if ((nType & MB_ICONMASK) == 0) {
    UINT buttons = nType & MB_TYPEMASK;
    if (buttons == MB_OK || buttons == MB_OKCANCEL || buttons == MB_YESNO || buttons == MB_YESNOCANCEL)
      nType |= MB_ICONEXCLAMATION;
  }
  return ::MessageBoxW(owner, lpszPrompt, m_pszAppName, nType);
}

BOOL CWinApp::Enable3dControls() { return TRUE; }

HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const {
  return ::LoadIconW(AfxFindResourceHandle(lpszResourceName, RT_GROUP_ICON), lpszResourceName);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const { return LoadIcon(MAKEINTRESOURCEW(nIDResource)); }

HICON CWinApp::LoadStandardIcon(LPCTSTR lpszIconName) const { return ::LoadIconW(nullptr, lpszIconName); }

HCURSOR CWinApp::LoadCursor(LPCTSTR lpszResourceName) const {
  return ::LoadCursorW(AfxFindResourceHandle(lpszResourceName, RT_GROUP_CURSOR), lpszResourceName);
}

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const { return LoadCursor(MAKEINTRESOURCEW(nIDResource)); }

HCURSOR CWinApp::LoadStandardCursor(LPCTSTR lpszCursorName) const { return ::LoadCursorW(nullptr, lpszCursorName); }

CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }

CWinThread* AfxGetThread() {
  CWinThread* thread = AfxGetThreadState()->m_pCurrentWinThread;
  return thread ? thread : AfxGetApp();
}

CWnd* AfxGetMainWnd() {
  CWinThread* thread = AfxGetThread();
  return thread ? thread->GetMainWnd() : nullptr;
}

LPCTSTR AfxGetAppName() {
  CWinApp* app = AfxGetApp();
  return app ? app->m_pszAppName : L"";
}

void AfxPostQuitMessage(int nExitCode) { ::PostQuitMessage(nExitCode); }

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
  if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(lpszText, nType, nIDHelp);
  // Without an application object there is no title; null makes Windows show its default one.
  return ::MessageBoxW(::GetActiveWindow(), lpszText, nullptr, nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString text;
  AfxLoadStockString(nIDPrompt, text);
  // -1 means no help id was given, so the prompt's id is used.
  if (nIDHelp == static_cast<UINT>(-1)) nIDHelp = nIDPrompt;
  return AfxMessageBox(text, nType, nIDHelp);
}

int CException::ReportError(UINT type, UINT promptId) {
  wchar_t text[512] = {};
  UINT helpContext = 0;
  // The exception's own text wins; promptId is used only if it has none, and 0 falls back to the
  // general failure message.
  if (GetErrorMessage(text, 512, &helpContext)) return AfxMessageBox(text, type, helpContext);
  return AfxMessageBox(promptId ? promptId : AFX_IDP_INTERNAL_FAILURE, type);
}

BOOL AfxRegisterClass(WNDCLASS* lpWndClass) {
  WNDCLASSW existing = {};
  // An existing class of this name counts as success, whatever its settings, so repeated calls
  // succeed.
  if (::GetClassInfoW(lpWndClass->hInstance, lpWndClass->lpszClassName, &existing)) return TRUE;
  return ::RegisterClassW(lpWndClass) != 0;
}

LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  // The name lives in a per-thread buffer that the next call on this thread overwrites, so copy it
  // to keep it.
  LPTSTR name = AfxGetThreadState()->m_szTempClassName;
  HINSTANCE instance = AfxGetInstanceHandle();
  // Every parameter goes into the name, so equal arguments share one class. At 64 bits the longest
  // is 4 + 4 * 16 + 8 + 4 = 80 characters, within 96.
  swprintf(name, 96, L"Afx:%p:%x:%p:%p:%p", static_cast<void*>(instance), nClassStyle, static_cast<void*>(hCursor),
           static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
  WNDCLASSW wc = {};
  wc.style = nClassStyle;
  wc.lpfnWndProc = ::DefWindowProcW;
  wc.hInstance = instance;
  wc.hIcon = hIcon;
  wc.hCursor = hCursor;
  wc.hbrBackground = hbrBackground;
  wc.lpszClassName = name;
  if (!AfxRegisterClass(&wc)) name[0] = L'\0';
  return name;
}

HINSTANCE AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType) {
  HINSTANCE resources = AfxGetResourceHandle();
  if (::FindResourceW(resources, lpszName, lpszType)) return resources;
  HINSTANCE module = AfxGetInstanceHandle();
  if (module != resources && ::FindResourceW(module, lpszName, lpszType)) return module;
  // Neither module has it; the caller's load will then fail by itself.
  return resources;
}

void AfxEnableControlContainer() {}

void AfxInitCommonControls() {
  // The static's initialiser runs once, even when threads arrive together.
  static const bool initialised = [] {
    INITCOMMONCONTROLSEX controls = {sizeof(controls),
                                     ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_BAR_CLASSES};
    return ::InitCommonControlsEx(&controls) != FALSE;
  }();
  static_cast<void>(initialised);
}

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE, LPTSTR lpCmdLine, int nCmdShow) {
  AFX_MODULE_STATE* module = AfxGetModuleState();
  module->m_hCurrentInstanceHandle = hInstance;
  module->m_hCurrentResourceHandle = hInstance;
  if (CWinApp* app = AfxGetApp()) {
    app->m_hInstance = hInstance;
    app->m_lpCmdLine = lpCmdLine;
    app->m_nCmdShow = nCmdShow;
  }
  return TRUE;
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow) {
  CWinApp* app = AfxGetApp();
  // Handles are set before InitApplication so that it can load resources. -1 reports a failed
  // start.
  if (!app || !AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow) || !app->InitApplication()) return -1;
  if (!app->InitInstance()) {
    // No loop will run to close a window that InitInstance left behind.
    if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
    return app->ExitInstance();
  }
  return app->Run();
}
