// CWnd: a C++ object attached to a window.
//
// Attachment. An object is attached to its window (m_hWnd) in the calling thread's handle map,
// and the window's procedure becomes the framework's (AfxWndProc), which hands every message to
// the object's virtual WindowProc:
// - Create and CreateEx (and CDialog's Create and DoModal) attach at the very start of creation:
//   a thread CBT hook attaches the object at HCBT_CREATEWND, calls PreSubclassWindow and installs
//   AfxWndProc, so the object sees WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE (and a dialog's
//   WM_INITDIALOG) and the styles PreSubclassWindow adds take effect (a list box made owner-draw
//   variable there measures every row);
// - SubclassWindow, SubclassDlgItem and DDX_Control attach an existing window, also calling
//   PreSubclassWindow.
// FromHandle answers the attached (permanent) object of a window, or a temporary CWnd that the
// framework deletes when the thread's message loop next goes idle: keep no temporary across
// messages. GetDlgItem, GetParent and the like answer through FromHandle.
//
// Messages. WindowProc calls OnWndMsg, which looks the message up in the message maps
// (afxmsgmap.h), and DefWindowProc when no entry handled it; DefWindowProc calls the procedure
// the window had before it was attached (its class's, or the control's). Default() sends the
// message being handled to DefWindowProc. A parent reflects control notifications to the
// control's virtual OnChildNotify: WM_COMMAND and WM_NOTIFY before its own entries, the
// owner-draw, scroll and WM_CTLCOLOR messages in CWnd's default handlers (OnDrawItem,
// OnCtlColor, ...), which run when the parent has no handler of its own or calls the base one;
// the parent acts on the message only when the control answers FALSE.
//
// No C++ exception leaves a window procedure: the framework catches it where the message
// entered and hands it to CWinThread::ProcessWndProcException (MFC's reporting: a message box
// unless it was a CUserException), then answers the message as that function says.
//
// Destruction. Destroying the window detaches it (WM_NCDESTROY), then calls PostNcDestroy; the
// destructor of an object whose window still exists destroys the window. Destroying the
// application's main window posts WM_QUIT.
//
// Calling a member through a null pointer is undefined in C++ (MFC's GetSafeHwnd tolerated it);
// use AfxGetSafeHwnd(pWnd) where the pointer may be null.
#pragma once

#include "afxmsgmap.h"
#include "afxtypes.h"

class CDC;
class CFont;
class CMenu;
class CRgn;
class CDataExchange;

// CWnd::m_nFlags.
constexpr UINT WF_MODALLOOP = 0x0008;      // inside RunModalLoop
constexpr UINT WF_CONTINUEMODAL = 0x0010;  // the modal loop goes on

// RunModalLoop flags.
constexpr DWORD MLF_NOIDLEMSG = 0x0001;    // no WM_ENTERIDLE to the parent
constexpr DWORD MLF_NOKICKIDLE = 0x0002;   // no WM_KICKIDLE to the window
constexpr DWORD MLF_SHOWONIDLE = 0x0004;   // show the window when the loop first goes idle

class CWnd : public CCmdTarget {
 public:
  CWnd();
  ~CWnd() override;

  HWND m_hWnd;
  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }

  // The permanent object of the window, else a temporary one (null for a null handle).
  static CWnd* FromHandle(HWND hWnd);
  // The object attached to the window in this thread, or null.
  static CWnd* FromHandlePermanent(HWND hWnd);
  // Deletes this thread's temporary CWnd objects (the message loop does it when idle).
  static void DeleteTempMap();

  // Attach fails for a null handle and for a window that another object owns.
  BOOL Attach(HWND hWndNew);
  HWND Detach();

  // Creation. Create makes a child (WS_CHILD is added); a null class name gives the framework's
  // default class (AfxWnd: double clicks, redraw on size, arrow cursor, no background).
  virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID);
  BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
  BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
  virtual BOOL DestroyWindow();
  // Called before the window is created; may change the creation parameters.
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  // Called when the object is attached, before the framework's procedure is installed.
  virtual void PreSubclassWindow();
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  // Gives the window its former procedure back and detaches it.
  HWND UnsubclassWindow();

  // Styles. ModifyStyle and ModifyStyleEx answer FALSE when nothing changed; with nFlags they
  // call SetWindowPos (for example SWP_FRAMECHANGED) after the change.
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  static BOOL ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);
  static BOOL ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);

  // Relatives.
  CWnd* GetParent() const;
  CWnd* SetParent(CWnd* pWndNewParent);
  CWnd* GetTopLevelParent() const;
  CWnd* GetWindow(UINT nCmd) const;
  CWnd* GetDlgItem(int nID) const;
  void GetDlgItem(int nID, HWND* phWnd) const;
  // The first descendant with the id (direct children first); with bOnlyPerm only attached ones.
  CWnd* GetDescendantWindow(int nID, BOOL bOnlyPerm = FALSE) const;
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int nID);
  BOOL IsChild(const CWnd* pWnd) const;
  static CWnd* GetActiveWindow();
  static CWnd* GetFocus();
  static CWnd* GetCapture();
  static CWnd* GetForegroundWindow();
  static CWnd* GetDesktopWindow();
  static CWnd* FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName);
  static CWnd* WindowFromPoint(POINT point);

  // Texts.
  void SetWindowText(LPCTSTR lpszString);
  int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;
  void SetDlgItemText(int nID, LPCTSTR lpszString);
  int GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const;
  int GetDlgItemText(int nID, CString& rString) const;
  void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
  UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
  void CheckDlgButton(int nIDButton, UINT nCheck);
  UINT IsDlgButtonChecked(int nIDButton) const;
  void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
  CFont* GetFont() const;

  // Geometry.
  void GetWindowRect(LPRECT lpRect) const;
  void GetClientRect(LPRECT lpRect) const;
  void ClientToScreen(LPPOINT lpPoint) const;
  void ClientToScreen(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const;
  void ScreenToClient(LPRECT lpRect) const;
  void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const;
  void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const;
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  // Centres a window on its owner (a child on its parent), inside the work area.
  void CenterWindow(CWnd* pAlternateOwner = nullptr);
  int SetWindowRgn(HRGN hRgn, BOOL bRedraw);
  int GetWindowRgn(HRGN hRgn) const;

  // State.
  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  BOOL IsWindowEnabled() const;
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsIconic() const;
  BOOL IsZoomed() const;
  CWnd* SetFocus();
  CWnd* SetCapture();
  CWnd* SetActiveWindow();
  BOOL SetForegroundWindow();
  void BringWindowToTop();
  HICON SetIcon(HICON hIcon, BOOL bBigIcon);
  HICON GetIcon(BOOL bBigIcon) const;
  void DragAcceptFiles(BOOL bAccept = TRUE);

  // Painting. GetDC, GetWindowDC and BeginPaint answer temporary CDC objects.
  void Invalidate(BOOL bErase = TRUE);
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  void InvalidateRgn(CRgn* pRgn, BOOL bErase = TRUE);
  void ValidateRect(LPCRECT lpRect);
  void UpdateWindow();
  BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, CRgn* prgnUpdate = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  BOOL GetUpdateRect(LPRECT lpRect, BOOL bErase = FALSE);
  int GetUpdateRgn(CRgn* pRgn, BOOL bErase = FALSE);
  void SetRedraw(BOOL bRedraw = TRUE);
  CDC* GetDC();
  CDC* GetWindowDC();
  int ReleaseDC(CDC* pDC);
  CDC* BeginPaint(LPPAINTSTRUCT lpPaint);
  void EndPaint(LPPAINTSTRUCT lpPaint);

  // Scrolling.
  int GetScrollPos(int nBar) const;
  int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE);
  void GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const;
  void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
  void ShowScrollBar(UINT nBar, BOOL bShow = TRUE);

  // Menus.
  CMenu* GetMenu() const;
  BOOL SetMenu(CMenu* pMenu);
  void DrawMenuBar();
  CMenu* GetSystemMenu(BOOL bRevert) const;

  // Messages and timers.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // Sends the message to every descendant (with bDeep), or to the children.
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE);
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer);
  BOOL KillTimer(UINT_PTR nIDEvent);
  int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);
  // The message being handled on this thread (as WindowProc received it).
  static const MSG* GetCurrentMessage();

  // Message processing.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // A notification the parent reflects (see above); TRUE when the control handled it.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Called for every message of the thread's loops (the message loop and modal loops) before it
  // is dispatched, from the message's window up through its parents; TRUE when handled.
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // Called after the window was destroyed and detached.
  virtual void PostNcDestroy();
  LRESULT Default();
  // Sends the thread's current message to the control's OnChildNotify.
  BOOL SendChildNotifyLastMsg(LRESULT* pResult = nullptr);
  // The reflection of a notification to this control's map (WM_REFLECT_BASE + the message).
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Reflects the thread's current message to the attached control hWndChild.
  static BOOL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = nullptr);
  // PreTranslateMessage of every attached window from pMsg's window up to hWndStop.
  static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
  BOOL IsDialogMessage(LPMSG lpMsg);

  // Data exchange (afxdlg.h): DoDataExchange moves data between members and controls; UpdateData
  // runs it and answers FALSE when a check failed (the user has been told).
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange* pDX);

  // Modal loops: RunModalLoop dispatches messages until EndModalLoop (or WM_QUIT, which it posts
  // again and answers -1).
  int RunModalLoop(DWORD dwFlags = 0);
  virtual BOOL ContinueModal();
  virtual void EndModalLoop(int nResult);
  // Whether a dialog may be centred after WM_INITDIALOG (see CDialog).
  virtual BOOL CheckAutoCenter();

  int m_nModalResult;
  UINT m_nFlags;

 protected:
  // The window procedure the window had before it was attached (DefWindowProc calls it).
  WNDPROC m_pfnSuper;

  // Default handlers: each does the default processing (reflection where MFC reflects).
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnNcDestroy();
  afx_msg void OnClose();
  afx_msg void OnPaint();
  afx_msg void OnNcPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg BOOL OnNcActivate(BOOL bActive);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  afx_msg void OnEnable(BOOL bEnable);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
  afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  afx_msg UINT OnNcHitTest(CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMButtonUp(UINT nFlags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
  afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg void OnDropFiles(HDROP hDropInfo);
  afx_msg BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData);
  afx_msg BOOL OnQueryEndSession();
  afx_msg void OnEndSession(BOOL bEnding);
  afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);
  // These reflect the message to the control that sent it.
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  afx_msg int OnCompareItem(int nIDCtl, LPCOMPAREITEMSTRUCT lpCompareItemStruct);
  afx_msg void OnDeleteItem(int nIDCtl, LPDELETEITEMSTRUCT lpDeleteItemStruct);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar);
  afx_msg int OnVKeyToItem(UINT nKey, CWnd* pListBox, UINT nIndex);
  afx_msg int OnCharToItem(UINT nChar, CWnd* pListBox, UINT nIndex);
  afx_msg void OnParentNotify(UINT message, LPARAM lParam);
  // The Win32 WM_CTLCOLOR... messages, handed to WindowProc as the 16-bit WM_CTLCOLOR with an
  // AFX_CTLCOLOR record, so that ON_WM_CTLCOLOR entries see them.
  afx_msg LRESULT OnNTCtlColor(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  friend LRESULT CALLBACK AfxCbtFilterHook(int code, WPARAM wParam, LPARAM lParam);
  // The reflection of a notification sent by the control hWndCtrl, unless UpdateData runs.
  BOOL ReflectControlNotify(HWND hWndCtrl, LRESULT* pResult);
};

// The window handle, or null for a null pointer.
inline HWND AfxGetSafeHwnd(const CWnd* wnd) { return wnd ? wnd->m_hWnd : nullptr; }

// The framework's window procedure, and the call of one object's WindowProc with the thread's
// current message saved and exceptions caught.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
