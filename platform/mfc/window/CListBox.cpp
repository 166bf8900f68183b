/*
 * Wraps the LISTBOX window class and turns the messages it sends its parent into method calls:
 * OnChildNotify tries owner drawing first, then the two keyboard messages, then the base class.
 */
#include "afximpl.h"

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(L"LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CListBox::GetText(int nIndex, CString& rString) const {
  rString.Empty();
  // The length comes first so that the buffer fits the text; on LB_ERR the string stays empty.
  int length = GetTextLen(nIndex);
  if (length == LB_ERR) return;
  int copied = GetText(nIndex, rString.GetBufferSetLength(length));
  rString.ReleaseBuffer(copied == LB_ERR ? 0 : copied);
}

UINT CListBox::ItemFromPoint(CPoint pt, BOOL& bOutside) const {
  DWORD result = static_cast<DWORD>(::SendMessageW(m_hWnd, LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y)));
  // A result of 0x00010004 means nearest item 4, with the point outside the client area.
  bOutside = HIWORD(result) != 0;
  return LOWORD(result);
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}
// -1 asks the list box to perform its default action for the key.
int CListBox::VKeyToItem(UINT, UINT) { return -1; }
int CListBox::CharToItem(UINT, UINT) { return -1; }

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (AfxOwnerDrawChildNotify(*this, message, lParam, pResult)) return TRUE;
  if (message != WM_VKEYTOITEM && message != WM_CHARTOITEM)
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  int item = message == WM_VKEYTOITEM ? VKeyToItem(LOWORD(wParam), HIWORD(wParam))
                                      : CharToItem(LOWORD(wParam), HIWORD(wParam));
  if (pResult) *pResult = item;
  return TRUE;
}
