// Message processing: WindowProc, the message-map dispatch, commands and notifications,
// reflection to controls, PreTranslateMessage, and CWnd's default handlers.
#include "afximpl.h"

namespace {

// The lParam of a control notification's window handle.
HWND ControlOf(LPARAM lParam) { return reinterpret_cast<HWND>(lParam); }

}  // namespace

// clang-format off
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
  ON_MESSAGE(WM_CTLCOLORMSGBOX, OnNTCtlColor)
  ON_MESSAGE(WM_CTLCOLOREDIT, OnNTCtlColor)
  ON_MESSAGE(WM_CTLCOLORLISTBOX, OnNTCtlColor)
  ON_MESSAGE(WM_CTLCOLORBTN, OnNTCtlColor)
  ON_MESSAGE(WM_CTLCOLORDLG, OnNTCtlColor)
  ON_MESSAGE(WM_CTLCOLORSCROLLBAR, OnNTCtlColor)
  ON_MESSAGE(WM_CTLCOLORSTATIC, OnNTCtlColor)
  ON_WM_DRAWITEM()
  ON_WM_MEASUREITEM()
  ON_WM_COMPAREITEM()
  ON_WM_DELETEITEM()
  ON_WM_CTLCOLOR()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_WM_VKEYTOITEM()
  ON_WM_CHARTOITEM()
  ON_WM_PARENTNOTIFY()
  ON_WM_NCDESTROY()
END_MESSAGE_MAP()
// clang-format on

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // The message map goes first, and what it leaves unhandled goes to the former or default
  // procedure.
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

// A subclassed control keeps its native behaviour through m_pfnSuper. CallWindowProcW is needed
// because the stored value may be a special handle rather than a plain function address.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Replays the message as it arrived, so a handler that changes its own arguments does not change
// what is processed here.
LRESULT CWnd::Default() {
  const MSG& msg = AfxGetThreadState()->m_lastSentMsg;
  return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

// TRUE means handled, with the answer in *pResult; FALSE sends WindowProc on to DefWindowProc.
// Commands and notifications take their own routes, and all else is looked up in the message map.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT result = 0;
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    result = 1;
  } else if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Without a header or a sender there is nothing to route by. OnNotify fills the result itself.
    if (!header || !header->hwndFrom || !OnNotify(wParam, lParam, &result)) return FALSE;
  } else {
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, 0, 0);
    if (!entry) return FALSE;
    AFX_MSGCALL call = {wParam, lParam, 0, nullptr, &result};
    // A handler's thunk can still decline, and the message then counts as unhandled.
    if (!entry->pfn(this, call)) return FALSE;
  }
  if (pResult) *pResult = result;
  return TRUE;
}

// TRUE during the lockout makes the caller stop, so neither the control nor the dialog's own
// handlers see the notification.
BOOL CWnd::ReflectControlNotify(HWND hWndCtrl, LRESULT* pResult) {
  // While UpdateData runs, the dialog's controls' notifications are held back.
  if (AfxGetThreadState()->m_hLockoutNotifyWindow == m_hWnd) return TRUE;
  return ReflectLastMsg(hWndCtrl, pResult);
}

// Splits wParam into id and code: 0x030003E9 from a control is id 1001 with code 0x0300. The
// control itself is asked first, then the command route.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  HWND control = ControlOf(lParam);
  int code = HIWORD(wParam);
  // Menus and accelerators send no control handle. Their high word only tells the two apart, so
  // one common code replaces it.
  if (!control) {
    if (id == 0) return FALSE;
    code = CN_COMMAND;  // a menu command or an accelerator
  } else {
    if (ReflectControlNotify(control, nullptr)) return TRUE;
    // Tested after the reflection, so a control with id 0 can still handle its own notification.
    if (id == 0) return FALSE;
  }
  return OnCmdMsg(id, code, nullptr, nullptr);
}

// OnWndMsg has already checked the header and its sender; a direct caller must do the same.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  HWND control = header->hwndFrom;
  if (ReflectControlNotify(control, pResult)) return TRUE;
  AFX_NOTIFY notify = {pResult, header};
  // The id is read from the sending window itself, not from wParam.
  UINT id = static_cast<UINT>(::GetDlgCtrlID(control));
  // The low word carries the notification code and the high word marks it as WM_NOTIFY, which
  // keeps it apart from command codes. NM_CLICK, -2, becomes 0x004EFFFE.
  return OnCmdMsg(id, static_cast<int>(MAKELONG(header->code, WM_NOTIFY)), &notify, nullptr);
}

// Runs on the control's object with the message its parent received. FALSE leaves the message to
// the parent.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Turns a parent's message into its reflected form and looks for a handler in the control's own
// map. The CWnd:: calls are qualified to skip overrides of OnWndMsg and OnCmdMsg, which are
// written for the window's own messages.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
      return CWnd::OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
    case WM_COMMAND:
      // The id is 0, since the control is already known. The high word holds the reflected
      // message, so ordinary command entries do not match.
      if (CWnd::OnCmdMsg(0, static_cast<int>(MAKELONG(HIWORD(wParam), WM_REFLECT_BASE + WM_COMMAND)), nullptr, nullptr)) {
        if (pResult) *pResult = 1;
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      AFX_NOTIFY notify = {pResult, header};
      return CWnd::OnCmdMsg(0, static_cast<int>(MAKELONG(header->code, WM_REFLECT_BASE + WM_NOTIFY)), &notify, nullptr);
    }
    default:
      // The colour messages have consecutive numbers, so one range test covers them.
      if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        // Here m_hWnd is the control. The type is the distance from the first colour message:
        // WM_CTLCOLORSTATIC gives 6, which is CTLCOLOR_STATIC.
        AFX_CTLCOLOR ctl = {m_hWnd, reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
        LRESULT brush = 0;
        BOOL handled = CWnd::OnWndMsg(WM_REFLECT_BASE + WM_CTLCOLOR, 0, reinterpret_cast<LPARAM>(&ctl), &brush);
        // A reflected handler that answers no brush leaves the message to the parent.
        if (!handled || !brush) return FALSE;
        if (pResult) *pResult = brush;
        return TRUE;
      }
      return FALSE;
  }
}

// Relies on the thread's last message still being the parent's. That holds because reflection
// calls the object directly, without passing through AfxCallWndProc.
BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult) {
  const MSG& msg = AfxGetThreadState()->m_lastSentMsg;
  return OnChildNotify(msg.message, msg.wParam, msg.lParam, pResult);
}

// Only an attached control can answer; for others FALSE lets the parent handle the message.
BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
  CWnd* child = FromHandlePermanent(hWndChild);
  return child ? child->SendChildNotifyLastMsg(pResult) : FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Climbs from the target window to hWndStop, which is still asked itself, and ends at the first
// object that returns TRUE. A null hWndStop lets the climb run to the top. Windows without an
// attached object are passed over.
BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
  for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
    if (CWnd* wnd = FromHandlePermanent(hWnd)) {
      if (wnd->PreTranslateMessage(pMsg)) return TRUE;
    }
    if (hWnd == hWndStop) break;
  }
  return FALSE;
}

// Brings the separate colour messages together as one WM_CTLCOLOR, so that a class needs a single
// handler. The structure lives on the stack and is valid only during the call.
LRESULT CWnd::OnNTCtlColor(WPARAM wParam, LPARAM lParam) {
  AFX_CTLCOLOR ctl = {reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam),
                      AfxGetThreadState()->m_lastSentMsg.message - WM_CTLCOLORMSGBOX};
  // Through the virtual WindowProc, so that Default() still sends the original message on.
  return WindowProc(WM_CTLCOLOR, 0, reinterpret_cast<LPARAM>(&ctl));
}

// The default handlers.

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
// Like its neighbours, this is what a derived handler reaches when it calls the base class: the
// original message goes on to the default processing. Leaving that call out suppresses the default
// behaviour.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnNcPaint() { Default(); }
// Nonzero tells the system that the background has been erased.
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
BOOL CWnd::OnNcActivate(BOOL) { return static_cast<BOOL>(Default()); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
// The default processing gets the original lParam, so it writes its values into the same
// structure; changes meant to last belong after this call.
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
UINT CWnd::OnNcHitTest(CPoint) { return static_cast<UINT>(Default()); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnDropFiles(HDROP) { Default(); }
BOOL CWnd::OnDeviceChange(UINT, DWORD_PTR) { return static_cast<BOOL>(Default()); }
// Returning zero from an override objects to the end of the session.
BOOL CWnd::OnQueryEndSession() { return static_cast<BOOL>(Default()); }
void CWnd::OnEndSession(BOOL) { Default(); }
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) { return static_cast<BOOL>(Default()); }

// Owner-drawn menus are not reflected: their items go to the default processing.
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  // The control's object draws the item if it handles the reflected message; otherwise the default
  // processing does.
  if (lpDrawItemStruct->CtlType != ODT_MENU && ReflectLastMsg(lpDrawItemStruct->hwndItem)) return;
  Default();
}

void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  if (lpMeasureItemStruct->CtlType != ODT_MENU) {
    // The message names the control only by its id; it may arrive while the control is created.
    CWnd* child = GetDescendantWindow(static_cast<int>(lpMeasureItemStruct->CtlID), TRUE);
    // Only an attached control is looked for, as a temporary object would have no handler for the
    // reflected message.
    if (child && child->SendChildNotifyLastMsg()) return;
  }
  Default();
}

// The control's answer is the sort order: negative, zero or positive. Hence the result is passed
// through the reflection instead of being dropped.
int CWnd::OnCompareItem(int, LPCOMPAREITEMSTRUCT lpCompareItemStruct) {
  LRESULT result = 0;
  if (ReflectLastMsg(lpCompareItemStruct->hwndItem, &result)) return static_cast<int>(result);
  return static_cast<int>(Default());
}

void CWnd::OnDeleteItem(int, LPDELETEITEMSTRUCT lpDeleteItemStruct) {
  if (ReflectLastMsg(lpDeleteItemStruct->hwndItem)) return;
  Default();
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT) {
  LRESULT result = 0;
  // ReflectChildNotify reports success only with a brush, so the result is never null here when
  // CWnd's own reflection supplied it.
  if (pWnd && ReflectLastMsg(pWnd->m_hWnd, &result)) return reinterpret_cast<HBRUSH>(result);
  return reinterpret_cast<HBRUSH>(Default());
}

// pScrollBar is null for the window's own scroll bar, which has no control to reflect to.
void CWnd::OnHScroll(UINT, UINT, CWnd* pScrollBar) {
  if (pScrollBar && ReflectLastMsg(pScrollBar->m_hWnd)) return;
  Default();
}

void CWnd::OnVScroll(UINT, UINT, CWnd* pScrollBar) {
  if (pScrollBar && ReflectLastMsg(pScrollBar->m_hWnd)) return;
  Default();
}

// The answer steers the list box: -1 asks for its default action, -2 for none, and zero or more
// names an item to act on.
int CWnd::OnVKeyToItem(UINT, CWnd* pListBox, UINT) {
  LRESULT result = 0;
  if (pListBox && ReflectLastMsg(pListBox->m_hWnd, &result)) return static_cast<int>(result);
  return static_cast<int>(Default());
}

// Answers by the same convention as OnVKeyToItem, for characters in an owner-drawn list box.
int CWnd::OnCharToItem(UINT, CWnd* pListBox, UINT) {
  LRESULT result = 0;
  if (pListBox && ReflectLastMsg(pListBox->m_hWnd, &result)) return static_cast<int>(result);
  return static_cast<int>(Default());
}

void CWnd::OnParentNotify(UINT message, LPARAM lParam) {
  // A child created or destroyed names itself in lParam; other events come from the pointer.
  UINT event = LOWORD(message);
  // For pointer events lParam holds coordinates, so it may be read as a handle only after this
  // test of the event.
  if ((event == WM_CREATE || event == WM_DESTROY) && ReflectLastMsg(reinterpret_cast<HWND>(lParam))) return;
  Default();
}
