// Attachment and the framework's window procedure: creation through the CBT hook, subclassing,
// destruction, and the guarded call of an object's WindowProc.
#include "afximpl.h"

#include <new>

namespace {

constexpr wchar_t kDefaultWndClass[] = L"AfxWnd42u";

// The system creates an input-method window for threads with windows; it is never the window
// being created.
bool IsImeWindow(HWND hWnd) {
  if (::GetClassLongW(hWnd, GCL_STYLE) & CS_IME) return true;
  wchar_t name[8] = {};
  ::GetClassNameW(hWnd, name, 8);
  return ::lstrcmpiW(name, L"ime") == 0;
}

// A C++ exception that is not a CException, reported as an internal failure.
class CForeignException : public CException {
 public:
  CForeignException() : CException(FALSE) {}
};

// The thread's handler of exceptions caught at a window procedure.
LRESULT HandleCallbackException(CException* e, const MSG& msg) {
  CWinThread* thread = AfxGetThread();
  return thread ? thread->ProcessWndProcException(e, &msg) : AfxProcessWndProcException(e, &msg);
}

// Runs `call` with every C++ exception caught and handed to the thread's handler, whose own
// failures are swallowed: an exception that left a window procedure would end the program.
template <class Call>
LRESULT GuardCallback(const MSG& msg, Call&& call) {
  try {
    return call();
  } catch (CException* e) {
    LRESULT result = 0;
    try {
      result = HandleCallbackException(e, msg);
    } catch (...) {
    }
    e->Delete();
    return result;
  } catch (const std::bad_alloc&) {
    try {
      AfxThrowMemoryException();
    } catch (CException* e) {
      try {
        return HandleCallbackException(e, msg);
      } catch (...) {
      }
    }
    return 0;
  } catch (...) {
    try {
      CForeignException e;
      return HandleCallbackException(&e, msg);
    } catch (...) {
    }
    return 0;
  }
}

// A dialog hidden until WM_INITDIALOG, not moved by it and owned by nothing or by a disabled
// window is centred afterwards (when its template allows it, CheckAutoCenter).
struct InitDialogPlacement {
  CRect rect;
  DWORD style = 0;
};

InitDialogPlacement BeforeInitDialog(CWnd* pWnd) {
  InitDialogPlacement placement;
  pWnd->GetWindowRect(&placement.rect);
  placement.style = pWnd->GetStyle();
  return placement;
}

void AfterInitDialog(CWnd* pWnd, const InitDialogPlacement& before) {
  if (!pWnd->m_hWnd || (before.style & WS_VISIBLE)) return;
  if (pWnd->GetStyle() & (WS_VISIBLE | WS_CHILD)) return;
  CRect rect;
  pWnd->GetWindowRect(&rect);
  if (rect.left != before.rect.left || rect.top != before.rect.top) return;
  HWND owner = ::GetWindow(pWnd->m_hWnd, GW_OWNER);
  if (owner && ::IsWindowEnabled(owner)) return;
  if (!pWnd->CheckAutoCenter()) return;
  pWnd->CenterWindow();
}

}  // namespace

LRESULT CALLBACK AfxCbtFilterHook(int code, WPARAM wParam, LPARAM lParam) {
  _AFX_THREAD_STATE* state = AfxGetThreadState();
  HWND hWnd = reinterpret_cast<HWND>(wParam);
  if (code != HCBT_CREATEWND || !state->m_pWndInit || IsImeWindow(hWnd))
    return ::CallNextHookEx(state->m_hHookOldCbtFilter, code, wParam, lParam);

  CWnd* wnd = state->m_pWndInit;
  state->m_pWndInit = nullptr;  // only the first window created is the one being created
  if (!wnd->Attach(hWnd)) return 1;
  try {
    wnd->PreSubclassWindow();
  } catch (CException* e) {
    e->Delete();
    wnd->Detach();
    return 1;  // the system destroys the window and CreateWindowEx fails
  } catch (...) {
    wnd->Detach();
    return 1;
  }
  auto old = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  if (old != &AfxWndProc) wnd->m_pfnSuper = old;
  return ::CallNextHookEx(state->m_hHookOldCbtFilter, code, wParam, lParam);
}

void AfxHookWindowCreate(CWnd* pWnd) {
  _AFX_THREAD_STATE* state = AfxGetThreadState();
  if (state->m_nHookDepth++ == 0)
    state->m_hHookOldCbtFilter = ::SetWindowsHookExW(WH_CBT, AfxCbtFilterHook, nullptr, ::GetCurrentThreadId());
  state->m_pWndInit = pWnd;
}

BOOL AfxUnhookWindowCreate() {
  _AFX_THREAD_STATE* state = AfxGetThreadState();
  BOOL attached = state->m_pWndInit == nullptr;
  state->m_pWndInit = nullptr;
  if (state->m_nHookDepth > 0 && --state->m_nHookDepth == 0) {
    ::UnhookWindowsHookEx(state->m_hHookOldCbtFilter);
    state->m_hHookOldCbtFilter = nullptr;
  }
  return attached;
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  if (nMsg == WM_QUERYAFXWNDPROC) return 1;
  CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
  // A window detached without UnsubclassWindow has lost its former procedure.
  if (!pWnd) return ::DefWindowProcW(hWnd, nMsg, wParam, lParam);
  return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  _AFX_THREAD_STATE* state = AfxGetThreadState();
  const MSG saved = state->m_lastSentMsg;
  state->m_lastSentMsg = MSG{hWnd, nMsg, wParam, lParam, 0, {0, 0}};
  ++state->m_nMsgDepth;
  LRESULT result = GuardCallback(state->m_lastSentMsg, [&] {
    if (nMsg != WM_INITDIALOG) return pWnd->WindowProc(nMsg, wParam, lParam);
    InitDialogPlacement before = BeforeInitDialog(pWnd);
    LRESULT initResult = pWnd->WindowProc(nMsg, wParam, lParam);
    AfterInitDialog(pWnd, before);
    return initResult;
  });
  --state->m_nMsgDepth;
  state->m_lastSentMsg = saved;
  return result;
}

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
  if (!dialog) return TRUE;
  return GuardCallback(MSG{hWnd, message, wParam, lParam, 0, {0, 0}}, [&] { return LRESULT{dialog->OnInitDialog()}; });
}

LPCTSTR AfxDefaultWndClass() {
  static const bool registered = [] {
    WNDCLASSW wc = {};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kDefaultWndClass;
    return AfxRegisterClass(&wc) != FALSE;
  }();
  static_cast<void>(registered);
  return kDefaultWndClass;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass) cs.lpszClass = AfxDefaultWndClass();
  return TRUE;
}

void CWnd::PreSubclassWindow() {}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID) {
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, AfxGetSafeHwnd(pParentWnd),
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  if (m_hWnd) return FALSE;
  CREATESTRUCT cs = {};
  cs.dwExStyle = dwExStyle;
  cs.lpszClass = lpszClassName;
  cs.lpszName = lpszWindowName;
  cs.style = static_cast<LONG>(dwStyle);
  cs.x = x;
  cs.y = y;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.hwndParent = hWndParent;
  cs.hMenu = nIDorHMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = lpParam;
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  AfxHookWindowCreate(this);
  HWND hWnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  if (!AfxUnhookWindowCreate()) PostNcDestroy();  // failed before the window existed
  return hWnd != nullptr;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!Attach(hWnd)) return FALSE;
  PreSubclassWindow();
  auto old = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  if (old != &AfxWndProc) m_pfnSuper = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  HWND control = pParent ? ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)) : nullptr;
  return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return nullptr;
  if (m_pfnSuper) ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  HWND hWnd = m_hWnd;
  bool attached = FromHandlePermanent(hWnd) == this;
  BOOL result = ::DestroyWindow(hWnd);
  // An attached object was detached by WM_NCDESTROY (and may have been deleted with it).
  if (!attached) Detach();
  return result;
}

void CWnd::PostNcDestroy() {}

void CWnd::OnNcDestroy() {
  CWinThread* thread = AfxGetThread();
  if (thread && thread->m_pMainWnd == this) {
    thread->m_pMainWnd = nullptr;
    AfxPostQuitMessage(0);
  }
  auto ownProc = ::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC);
  Default();
  // Unless someone subclassed the window after us, give it its former procedure back.
  if (m_pfnSuper && ::GetWindowLongPtrW(m_hWnd, GWLP_WNDPROC) == ownProc)
    ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  Detach();
  PostNcDestroy();
}
