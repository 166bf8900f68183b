// CListCtrl and CHeaderCtrl.
#include "afxcmn.h"

#include "afximpl.h"

BOOL CHeaderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateCommonControl(*this, WC_HEADERW, dwStyle, rect, pParentWnd, nID);
}

void CHeaderCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return AfxDrawItemChildNotify(*this, message, wParam, lParam, pResult);
}

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateCommonControl(*this, WC_LISTVIEWW, dwStyle, rect, pParentWnd, nID);
}

// nMask decides which of the other values the control reads, so callers can pass zero or null for
// the rest.
BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState,
                        UINT nStateMask, LPARAM lParam) {
  LVITEMW item = {};
  item.mask = nMask;
  item.iItem = nItem;
  item.iSubItem = nSubItem;
  item.state = nState;
  item.stateMask = nStateMask;
  item.pszText = const_cast<LPTSTR>(lpszItem);
  item.iImage = nImage;
  item.lParam = lParam;
  return SetItem(&item);
}

// The item number travels beside the structure, and the state message looks only at state and
// stateMask, so mask and iItem stay zero. Bits outside nMask keep their values.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  LVITEMW item = {};
  item.state = nState;
  item.stateMask = nMask;
  return SetItemState(nItem, &item);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  // The control reports how many characters it copied, not whether it cut the text short, so a
  // helper supplies the buffer and its capacity.
  return AfxReadGrowingText([&](LPTSTR buffer, int capacity) { return GetItemText(nItem, nSubItem, buffer, capacity); });
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const {
  LVITEMW item = {};
  item.iSubItem = nSubItem;
  item.pszText = lpszText;
  item.cchTextMax = nLen;
  return static_cast<int>(Query(LVM_GETITEMTEXTW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText) {
  LVITEMW item = {};
  item.iSubItem = nSubItem;
  item.pszText = const_cast<LPTSTR>(lpszText);
  return Send(LVM_SETITEMTEXTW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)) != 0;
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const {
  // Zeroed first, so that a failed read gives 0, the same as an item whose data is 0.
  LVITEMW item = {};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  GetItem(&item);
  return static_cast<DWORD_PTR>(item.lParam);
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
  return SetItem(nItem, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(dwData));
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const {
  // The control reads the wanted part (an LVIR_ code) from left before it overwrites the
  // rectangle, so this must precede the message.
  lpRect->left = static_cast<LONG>(nCode);
  return Query(LVM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)) != 0;
}

BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const {
  // Input goes in through the output rectangle here too: top carries the subitem and left the area
  // code.
  ref.top = iSubItem;
  ref.left = nArea;
  return Query(LVM_GETSUBITEMRECT, static_cast<WPARAM>(iItem), reinterpret_cast<LPARAM>(static_cast<LPRECT>(ref))) != 0;
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
  auto header = reinterpret_cast<HWND>(Query(LVM_GETHEADER));
  // This may hand back a temporary wrapper, so callers should fetch it again rather than store it.
  return AfxGetThreadState()->m_mapHWND.FromHandle<CHeaderCtrl>(header);
}

BOOL CListCtrl::GetCheck(int nItem) const {
  UINT state = GetItemState(nItem, LVIS_STATEIMAGEMASK);
  // The state image number starts at bit 12: 0x2000 gives 2 - 1 = 1, checked, and 0x1000 gives 1 -
  // 1 = 0, unchecked.
  return static_cast<BOOL>(state >> 12) - 1;
}

BOOL CListCtrl::SetCheck(int nItem, BOOL fCheck) {
  // Image 2 is the ticked box and 1 the empty one, so TRUE sends 0x2000. The mask leaves selection
  // and focus alone.
  return SetItemState(nItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), LVIS_STATEIMAGEMASK);
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem) {
  LVCOLUMNW column = {};
  column.mask = LVCF_TEXT | LVCF_FMT;
  column.pszText = const_cast<LPTSTR>(lpszColumnHeading);
  column.fmt = nFormat;
  // -1 means not given: the mask bit stays off and the control picks its own value.
  if (nWidth != -1) {
    column.mask |= LVCF_WIDTH;
    column.cx = nWidth;
  }
  if (nSubItem != -1) {
    column.mask |= LVCF_SUBITEM;
    column.iSubItem = nSubItem;
  }
  return InsertColumn(nCol, &column);
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem) { return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0); }

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
  return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}

// Both shorter overloads end here. iSubItem stays 0, as insertion requires; a sorted list may
// return an index other than nItem.
int CListCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage,
                          LPARAM lParam) {
  LVITEMW item = {};
  item.mask = nMask;
  item.iItem = nItem;
  item.state = nState;
  item.stateMask = nStateMask;
  item.pszText = const_cast<LPTSTR>(lpszItem);
  item.iImage = nImage;
  item.lParam = lParam;
  return InsertItem(&item);
}

int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const {
  LVHITTESTINFO info = {};
  info.pt = pt;
  int item = HitTest(&info);
  // Flags are copied even when item is -1, since they tell where the miss fell.
  if (pFlags) *pFlags = info.flags;
  return item;
}

void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return AfxDrawItemChildNotify(*this, message, wParam, lParam, pResult);
}

