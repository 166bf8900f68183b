/*
 * Wraps the tree view control, mostly by filling a zeroed TVITEMW with an item handle, a mask and
 * the values the mask names, then passing it to GetItem or SetItem. Check marks are kept as state
 * images, so GetCheck and SetCheck go through the item state methods. The InsertItem overloads for
 * plain text and for text with images fill in defaults and call the longest one.
 */
#include "afxcmn.h"

#include "afximpl.h"

#include <cwchar>

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateCommonControl(*this, WC_TREEVIEWW, dwStyle, rect, pParentWnd, nID);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
  TVITEMW item = {};
  item.hItem = hItem;
  item.mask = TVIF_CHILDREN;
  // A failed read counts as no children.
  return GetItem(&item) && item.cChildren != 0;
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
  return AfxReadGrowingText([&](LPTSTR buffer, int capacity) {
    // Keeps wcslen valid when the control leaves the buffer untouched. The length has to be
    // measured because GetItem reports only success or failure.
    buffer[0] = L'\0';
    TVITEMW item = {};
    item.hItem = hItem;
    item.mask = TVIF_TEXT;
    item.pszText = buffer;
    item.cchTextMax = capacity;
    if (!GetItem(&item)) return 0;
    return static_cast<int>(wcslen(buffer));
  });
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCTSTR lpszItem) {
  TVITEMW item = {};
  item.hItem = hItem;
  item.mask = TVIF_TEXT;
  item.pszText = const_cast<LPTSTR>(lpszItem);
  return SetItem(&item);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const {
  TVITEMW item = {};
  item.hItem = hItem;
  item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  // On failure both outputs keep the caller's values.
  if (!GetItem(&item)) return FALSE;
  nImage = item.iImage;
  nSelectedImage = item.iSelectedImage;
  return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage) {
  TVITEMW item = {};
  item.hItem = hItem;
  item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  item.iImage = nImage;
  item.iSelectedImage = nSelectedImage;
  return SetItem(&item);
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const {
  return static_cast<UINT>(Query(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(hItem), static_cast<LPARAM>(nStateMask)));
}

BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask) {
  TVITEMW item = {};
  item.hItem = hItem;
  item.mask = TVIF_STATE;
  item.state = nState;
  // Only the bits in nStateMask change, so SetCheck does not disturb selection or expansion.
  item.stateMask = nStateMask;
  return SetItem(&item);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
  TVITEMW item = {};
  item.hItem = hItem;
  item.mask = TVIF_PARAM;
  // 0 stands for both a failed read and stored data of 0.
  return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
  TVITEMW item = {};
  item.hItem = hItem;
  item.mask = TVIF_PARAM;
  item.lParam = static_cast<LPARAM>(dwData);
  return SetItem(&item);
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const {
  // TVM_GETITEMRECT reads the item from the rectangle it fills.
  *reinterpret_cast<HTREEITEM*>(lpRect) = hItem;
  // FALSE, as for an item under a collapsed parent, means lpRect may still hold handle bytes and
  // not a usable rectangle.
  return Query(TVM_GETITEMRECT, bTextOnly, reinterpret_cast<LPARAM>(lpRect)) != 0;
}

// The state image number starts at bit 12: 0x2000 >> 12 is 2, checked. 1 is unchecked and 0 means
// no box, so both give FALSE.
BOOL CTreeCtrl::GetCheck(HTREEITEM hItem) const { return (GetItemState(hItem, TVIS_STATEIMAGEMASK) >> 12) == 2; }

BOOL CTreeCtrl::SetCheck(HTREEITEM hItem, BOOL fCheck) {
  // Sends 0x2000 for TRUE and 0x1000 for FALSE.
  return SetItemState(hItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), TVIS_STATEIMAGEMASK);
}

HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                                UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  TVINSERTSTRUCTW insert = {};
  insert.hParent = hParent;
  insert.hInsertAfter = hInsertAfter;
  // Fields not named in nMask are ignored, which lets the shorter overloads pass zeros.
  insert.item.mask = nMask;
  insert.item.pszText = const_cast<LPTSTR>(lpszItem);
  insert.item.iImage = nImage;
  insert.item.iSelectedImage = nSelectedImage;
  insert.item.state = nState;
  insert.item.stateMask = nStateMask;
  insert.item.lParam = lParam;
  return InsertItem(&insert);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter) {
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0, hParent,
                    hInsertAfter);
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const {
  TVHITTESTINFO info = {};
  info.pt = pt;
  HTREEITEM item = HitTest(&info);
  // Flags are set even when item is null, telling where the point fell.
  if (pFlags) *pFlags = info.flags;
  return item;
}

