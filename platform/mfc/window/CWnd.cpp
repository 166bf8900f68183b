// CWnd: the handle map, and the thin wrappers of the window functions.
#include "afximpl.h"

namespace {

// The map lives in the current thread's state, so the objects found here are those attached on
// this thread; a window attached on another thread is not known in this map.
CHandleMap<HWND, CWnd>& WindowMap() { return AfxGetThreadState()->m_mapHWND; }

// Replaces the text with the window's own, sizing the buffer from the window first. A window
// without text leaves an empty string.
void WindowText(HWND hWnd, CString& text) {
  int length = ::GetWindowTextLengthW(hWnd);
  // The length leaves out the terminator, hence the extra one in the count given to the system.
  int copied = ::GetWindowTextW(hWnd, text.GetBufferSetLength(length), length + 1);
  // The reported length may exceed the real text, so the string is cut to what was copied: a
  // length of 12 with 10 characters copied ends as 10.
  text.ReleaseBuffer(copied);
}

}  // namespace

// With m_pfnSuper null, DefWindowProc goes to the system's default procedure until a hook or
// SubclassWindow stores a former one.
CWnd::CWnd() : m_hWnd(nullptr), m_nModalResult(0), m_nFlags(0), m_pfnSuper(nullptr) {}

// An attached window goes with its object. Call Detach or UnsubclassWindow first when the window
// must outlive it.
CWnd::~CWnd() {
  // The object is only a CWnd by now: the window's last messages reach CWnd's own handlers.
  if (m_hWnd) DestroyWindow();
}

// A handle without an attached object gets a temporary one, which DeleteTempMap may remove once
// the thread is idle. Keep the handle, not the pointer, beyond the current message.
CWnd* CWnd::FromHandle(HWND hWnd) { return WindowMap().FromHandle<CWnd>(hWnd); }

// Finds attached objects only and creates nothing, so null also means that the window is unknown
// to the framework on this thread.
CWnd* CWnd::FromHandlePermanent(HWND hWnd) { return hWnd ? WindowMap().LookupPermanent(hWnd) : nullptr; }

// Pointers to temporary windows dangle after this, so RunModalLoop reaches its cleanup only when
// no message handler is running.
void CWnd::DeleteTempMap() { WindowMap().DeleteTemp(); }

// Keeps one object to a window and one window to an object: it refuses a null handle, an object
// already in use and a window that another object holds. The window procedure is left alone;
// SubclassWindow changes it.
BOOL CWnd::Attach(HWND hWndNew) {
  if (!hWndNew || m_hWnd) return FALSE;
  CWnd* owner = WindowMap().LookupPermanent(hWndNew);
  if (owner && owner != this) return FALSE;
  m_hWnd = hWndNew;
  WindowMap().SetPermanent(hWndNew, this);
  return TRUE;
}

// Parts the object from its window without destroying the window or restoring its procedure; the
// caller gets the handle, or null if there was none. AfxWndProc sends the messages of a window
// left this way to the system's default procedure.
HWND CWnd::Detach() {
  HWND hWnd = m_hWnd;
  if (hWnd) WindowMap().RemoveHandle(hWnd, this);
  m_hWnd = nullptr;
  return hWnd;
}

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)); }

DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE)); }

namespace {

// Changes style bits and, if asked, has the window repositioned in place so that the change takes
// effect. FALSE means that the bits were already as wanted, not that the call failed.
BOOL ModifyWindowLong(HWND hWnd, int index, DWORD remove, DWORD add, UINT flags) {
  DWORD style = static_cast<DWORD>(::GetWindowLongW(hWnd, index));
  // Removal comes first, so a bit named in both masks ends up set. Style 0x50000000 with
  // 0x10000000 removed and 0x00800000 added gives 0x40800000.
  DWORD newStyle = (style & ~remove) | add;
  if (style == newStyle) return FALSE;
  ::SetWindowLongW(hWnd, index, static_cast<LONG>(newStyle));
  // The system caches frame data, so a changed border or caption needs SWP_FRAMECHANGED in flags.
  // The fixed flags keep size, position, Z order and activation as they were.
  if (flags) ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

}  // namespace

// Works from a bare handle, so it also serves windows that have no object.
BOOL CWnd::ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyWindowLong(hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyWindowLong(hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) { return ModifyStyle(m_hWnd, dwRemove, dwAdd, nFlags); }

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyStyleEx(m_hWnd, dwRemove, dwAdd, nFlags);
}

// For a popup window the system answers with its owner, not a parent.
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

// A null new parent makes the desktop the parent. The result is the previous parent.
CWnd* CWnd::SetParent(CWnd* pWndNewParent) { return FromHandle(::SetParent(m_hWnd, AfxGetSafeHwnd(pWndNewParent))); }

CWnd* CWnd::GetTopLevelParent() const {
  if (!m_hWnd) return nullptr;
  HWND top = m_hWnd;
  // ::GetParent also steps from a popup to its owner, so the climb from a control in an owned
  // dialog goes through the dialog and ends at the topmost owner.
  for (HWND parent = ::GetParent(top); parent; parent = ::GetParent(top)) top = parent;
  return FromHandle(top);
}

CWnd* CWnd::GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }

// Hands out the bare handle and makes no temporary object; *phWnd becomes null when there is no
// such child.
void CWnd::GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }

namespace {

// Searches depth first: a direct child with the id is tried before the other branches. With
// bOnlyPerm set, a match without an attached object does not end the search.
CWnd* DescendantWithId(HWND hWnd, int nID, BOOL bOnlyPerm) {
  if (HWND child = ::GetDlgItem(hWnd, nID)) {
    // A child that has children with the same id gives precedence to them.
    if (::GetTopWindow(child)) {
      if (CWnd* inner = DescendantWithId(child, nID, bOnlyPerm)) return inner;
    }
    if (!bOnlyPerm) return CWnd::FromHandle(child);
    if (CWnd* permanent = CWnd::FromHandlePermanent(child)) return permanent;
  }
  // No usable direct match, so each child's own subtree is searched from the top of the Z order
  // down. A window without children ends the recursion.
  for (HWND child = ::GetTopWindow(hWnd); child; child = ::GetNextWindow(child, GW_HWNDNEXT)) {
    if (CWnd* found = DescendantWithId(child, nID, bOnlyPerm)) return found;
  }
  return nullptr;
}

}  // namespace

CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const { return DescendantWithId(m_hWnd, nID, bOnlyPerm); }

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

// Returns the previous id. Zero can mean either a failure or a previous id of zero.
int CWnd::SetDlgCtrlID(int nID) { return static_cast<int>(::SetWindowLongW(m_hWnd, GWL_ID, nID)); }

// Covers descendants at any depth, but a window is not its own child. A null pWnd gives FALSE.
BOOL CWnd::IsChild(const CWnd* pWnd) const { return pWnd && ::IsChild(m_hWnd, pWnd->m_hWnd); }

// Active window, focus and capture are kept by the system for each input queue, so these three
// give null while another thread's window holds them.
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
CWnd* CWnd::GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
// A null class or title matches any; the title is compared whole, without regard to case.
CWnd* CWnd::FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName) {
  return FromHandle(::FindWindowW(lpszClassName, lpszWindowName));
}
CWnd* CWnd::WindowFromPoint(POINT point) { return FromHandle(::WindowFromPoint(point)); }

void CWnd::SetWindowText(LPCTSTR lpszString) { ::SetWindowTextW(m_hWnd, lpszString); }

// nMaxCount includes the terminator: a count of 10 takes at most 9 characters and cuts the rest.
int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
  return ::GetWindowTextW(m_hWnd, lpszStringBuf, nMaxCount);
}

void CWnd::GetWindowText(CString& rString) const { WindowText(m_hWnd, rString); }

int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString) { ::SetDlgItemTextW(m_hWnd, nID, lpszString); }

int CWnd::GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const {
  return static_cast<int>(::GetDlgItemTextW(m_hWnd, nID, lpStr, nMaxCount));
}

// The string is emptied first, so a missing control gives an empty string and 0, never the
// caller's old text.
int CWnd::GetDlgItemText(int nID, CString& rString) const {
  rString.Empty();
  if (HWND item = ::GetDlgItem(m_hWnd, nID)) WindowText(item, rString);
  return rString.GetLength();
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }

// Zero is both a valid number and the answer on failure; only *lpTrans tells them apart. A null
// lpTrans is allowed when that does not matter.
UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
  return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }

UINT CWnd::IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendDlgItemMessageW(m_hWnd, nID, message, wParam, lParam);
}

// The window does not take over the font: the caller must keep it alive for as long as the window
// draws with it. A null pFont selects the system font.
void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? pFont->m_hObject : nullptr), bRedraw);
}

CFont* CWnd::GetFont() const {
  return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0)));
}

void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
// A RECT is laid out as two points, so it is mapped with a count of 2. With the client origin at
// screen (100, 50), the rectangle (0, 0, 20, 10) becomes (100, 50, 120, 60).
void CWnd::ClientToScreen(LPRECT lpRect) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(lpRect), 2); }
void CWnd::ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
void CWnd::ScreenToClient(LPRECT lpRect) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(lpRect), 2); }

// A null pwndTo maps to screen coordinates.
void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const {
  ::MapWindowPoints(m_hWnd, AfxGetSafeHwnd(pwndTo), lpPoint, nCount);
}

void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const {
  ::MapWindowPoints(m_hWnd, AfxGetSafeHwnd(pwndTo), reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

// The right and bottom edges lie outside the rectangle, so (10, 20, 110, 70) gives a window 100
// wide and 50 high.
void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
  MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}

// A null pWndInsertAfter puts the window on top of the Z order unless nFlags holds SWP_NOZORDER.
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  return ::SetWindowPos(m_hWnd, AfxGetSafeHwnd(pWndInsertAfter), x, y, cx, cy, nFlags);
}

// Works in two coordinate systems: a top-level window is placed in screen coordinates within the
// work area, a child in its parent's client coordinates within the parent. These are what
// SetWindowPos expects for each kind.
void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  DWORD style = GetStyle();
  HWND center = AfxGetSafeHwnd(pAlternateOwner);
  // Without an alternate, a child is centred on its parent and any other window on its owner. With
  // no owner, the work area serves.
  if (!pAlternateOwner) center = (style & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);

  CRect dialog;
  GetWindowRect(&dialog);
  CRect area;
  CRect around;
  if (!(style & WS_CHILD)) {
    // Neither invisible nor minimised windows are centred on.
    if (center) {
      DWORD centerStyle = static_cast<DWORD>(::GetWindowLongW(center, GWL_STYLE));
      if (!(centerStyle & WS_VISIBLE) || (centerStyle & WS_MINIMIZE)) center = nullptr;
    }
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    if (center)
      ::GetWindowRect(center, &around);
    else
      around = area;
  } else {
    HWND parent = ::GetParent(m_hWnd);
    ::GetClientRect(parent, &area);
    // An alternate may be a window other than the parent, so its client rectangle is mapped into
    // the parent's coordinates below.
    if (!center) center = parent;
    ::GetClientRect(center, &around);
    ::MapWindowPoints(center, parent, reinterpret_cast<LPPOINT>(&around), 2);
  }

  // Midpoint less half the size: around 0 to 1000, a window 300 wide starts at 500 - 150 = 350.
  int left = (around.left + around.right) / 2 - dialog.Width() / 2;
  int top = (around.top + around.bottom) / 2 - dialog.Height() / 2;
  // The far edge is corrected before the near one, so a window too large for the area keeps its
  // top left corner visible. A width of 900 in 0 to 800 gives -100 here, then 0.
  if (left + dialog.Width() > area.right) left = area.right - dialog.Width();
  if (left < area.left) left = area.left;
  if (top + dialog.Height() > area.bottom) top = area.bottom - dialog.Height();
  if (top < area.top) top = area.top;
  SetWindowPos(nullptr, left, top, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// After a successful call the system owns the region: the caller must neither use nor delete it.
int CWnd::SetWindowRgn(HRGN hRgn, BOOL bRedraw) { return ::SetWindowRgn(m_hWnd, hRgn, bRedraw); }
int CWnd::GetWindowRgn(HRGN hRgn) const { return ::GetWindowRgn(m_hWnd, hRgn); }

// The result tells whether the window was visible before, not whether the call succeeded.
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
// The result is nonzero if the window was disabled before the call.
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }

// Returns the previous icon of that size, or null. The window does not destroy icons set this way,
// so their owner must.
HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
  return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const {
  return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0));
}

void CWnd::DragAcceptFiles(BOOL bAccept) { ::DragAcceptFiles(m_hWnd, bAccept); }

void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
void CWnd::InvalidateRgn(CRgn* pRgn, BOOL bErase) {
  ::InvalidateRgn(m_hWnd, pRgn ? static_cast<HRGN>(pRgn->m_hObject) : nullptr, bErase);
}
void CWnd::ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
// Sends WM_PAINT straight to the window, past the queue, and only if something awaits painting.
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

// With a region given, the rectangle is ignored. With both null, the whole client area is meant.
BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, CRgn* prgnUpdate, UINT flags) {
  return ::RedrawWindow(m_hWnd, lpRectUpdate, prgnUpdate ? static_cast<HRGN>(prgnUpdate->m_hObject) : nullptr, flags);
}

BOOL CWnd::GetUpdateRect(LPRECT lpRect, BOOL bErase) { return ::GetUpdateRect(m_hWnd, lpRect, bErase); }

// pRgn must already hold a region, as the system copies into it and creates none.
int CWnd::GetUpdateRgn(CRgn* pRgn, BOOL bErase) {
  return ::GetUpdateRgn(m_hWnd, static_cast<HRGN>(pRgn->m_hObject), bErase);
}

// Turning drawing back on repaints nothing by itself; invalidate the window afterwards to show the
// changes made meanwhile.
void CWnd::SetRedraw(BOOL bRedraw) { SendMessage(WM_SETREDRAW, bRedraw); }

// Each context obtained here or from GetWindowDC must go back through ReleaseDC on the same window
// and thread.
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* pDC) { return pDC ? ::ReleaseDC(m_hWnd, pDC->m_hDC) : 0; }
// Belongs in the handling of WM_PAINT and must be matched by EndPaint. It also validates the
// update region, without which WM_PAINT would keep coming.
CDC* CWnd::BeginPaint(LPPAINTSTRUCT lpPaint) { return CDC::FromHandle(::BeginPaint(m_hWnd, lpPaint)); }
void CWnd::EndPaint(LPPAINTSTRUCT lpPaint) { ::EndPaint(m_hWnd, lpPaint); }

int CWnd::GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }
void CWnd::GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const {
  ::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos);
}
void CWnd::SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw);
}
void CWnd::ShowScrollBar(UINT nBar, BOOL bShow) { ::ShowScrollBar(m_hWnd, static_cast<int>(nBar), bShow); }

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
// A null pMenu removes the menu. The replaced menu is not destroyed with the window any more, so
// the caller must see to it.
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr); }
void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
// With bRevert TRUE the system restores the standard menu and answers null.
CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }

// Returns only after the window has processed the message; within the thread this is a direct call
// of the window procedure.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

// Only queues the message, so anything that lParam points to must still exist when it is handled.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

namespace {

// Each child receives the message before its own children do. Without bDeep only the direct
// children get it.
void SendToDescendants(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep) {
  for (HWND child = ::GetTopWindow(hWnd); child; child = ::GetNextWindow(child, GW_HWNDNEXT)) {
    ::SendMessageW(child, message, wParam, lParam);
    if (bDeep && ::GetTopWindow(child)) SendToDescendants(child, message, wParam, lParam, bDeep);
  }
}

}  // namespace

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep) {
  SendToDescendants(m_hWnd, message, wParam, lParam, bDeep);
}

// A timer of this window with the same id is replaced. With a null lpfnTimer the ticks arrive as
// WM_TIMER.
UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
  return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

// WM_TIMER messages already in the queue are not removed, so a last tick may still arrive.
BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  return ::MessageBoxW(m_hWnd, lpszText, lpszCaption ? lpszCaption : AfxGetAppName(), nType);
}

// Points into the thread state, where AfxCallWndProc overwrites it for a nested message and
// restores it afterwards. Copy it to keep it.
const MSG* CWnd::GetCurrentMessage() { return &AfxGetThreadState()->m_lastSentMsg; }

// TRUE means that the message has been processed and must not be translated or dispatched again.
BOOL CWnd::IsDialogMessage(LPMSG lpMsg) { return ::IsDialogMessageW(m_hWnd, lpMsg); }
