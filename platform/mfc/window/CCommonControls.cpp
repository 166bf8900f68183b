// CTabCtrl, CProgressCtrl and CSliderCtrl.
#include "afxcmn.h"

#include "afximpl.h"

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateCommonControl(*this, WC_TABCONTROLW, dwStyle, rect, pParentWnd, nID);
}

// The control only reads the text on insertion, so casting away const is harmless.
int CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
  TCITEMW item = {};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<LPTSTR>(lpszItem);
  return InsertItem(nItem, &item);
}

// The mask must name the image too, or iImage would be ignored.
int CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
  TCITEMW item = {};
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = const_cast<LPTSTR>(lpszItem);
  item.iImage = nImage;
  return InsertItem(nItem, &item);
}

// Does nothing by default; an owner-drawn tab control overrides it.
void CTabCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

// Reflected drawing messages arrive here from the parent and are passed to the shared helper,
// together with this control.
BOOL CTabCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return AfxDrawItemChildNotify(*this, message, wParam, lParam, pResult);
}

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateCommonControl(*this, PROGRESS_CLASSW, dwStyle, rect, pParentWnd, nID);
}

// The limits come back through the structure, in full 32 bits; if nothing fills it, both are 0.
void CProgressCtrl::GetRange(int& nLower, int& nUpper) const {
  PBRANGE range = {};
  ::SendMessageW(m_hWnd, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  nLower = range.iLow;
  nUpper = range.iHigh;
}

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateCommonControl(*this, TRACKBAR_CLASSW, dwStyle, rect, pParentWnd, nID);
}

