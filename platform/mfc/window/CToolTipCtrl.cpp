/*
 * Manages the tools of a tooltip window. Adding, removing, querying and changing a tool all start
 * from ToolInfoFor, which builds its identity from a window and an id, so later calls must pass
 * the same pair that AddTool received. Mouse messages reach the control through RelayEvent.
 */
#include "afxcmn.h"

#include "afximpl.h"

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
  AfxInitCommonControls();
  return CreateEx(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, AfxGetSafeHwnd(pParentWnd), nullptr);
}

TOOLINFO CToolTipCtrl::ToolInfoFor(CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFO info = {};
  // This size leaves out lpReserved, which common controls before version 6 reject.
  info.cbSize = TTTOOLINFOW_V2_SIZE;
  HWND hWnd = AfxGetSafeHwnd(pWnd);
  // Id 0 makes the whole window the tool, identified by its handle under its parent; otherwise the
  // id names an area inside pWnd.
  if (nIDTool == 0) {
    info.hwnd = ::GetParent(hWnd);
    info.uFlags = TTF_IDISHWND;
    info.uId = reinterpret_cast<UINT_PTR>(hWnd);
  } else {
    info.hwnd = hWnd;
    info.uId = nIDTool;
  }
  return info;
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCTSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  TOOLINFO info = ToolInfoFor(pWnd, nIDTool);
  if (lpRectTool) info.rect = *lpRectTool;
  info.lpszText = const_cast<LPTSTR>(lpszText);
  return SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFO info = ToolInfoFor(pWnd, nIDTool);
  SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

BOOL CToolTipCtrl::GetToolInfo(TOOLINFO& ToolInfo, CWnd* pWnd, UINT_PTR nIDTool) const {
  // Overwrites whatever the caller put in ToolInfo, lpszText included.
  ToolInfo = ToolInfoFor(pWnd, nIDTool);
  return ::SendMessageW(m_hWnd, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&ToolInfo)) != 0;
}

void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect) {
  TOOLINFO info = ToolInfoFor(pWnd, nIDTool);
  // Unlike in AddTool, the rectangle is required.
  info.rect = *lpRect;
  SendMessage(TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFO info = ToolInfoFor(pWnd, nIDTool);
  info.lpszText = const_cast<LPTSTR>(lpszText);
  SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::RelayEvent(LPMSG lpMsg) {
  // Lets messages be relayed before the tooltip exists.
  if (m_hWnd) SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(lpMsg));
}
