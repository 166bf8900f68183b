// The common controls: CListCtrl, CHeaderCtrl, CTabCtrl, CProgressCtrl, CSliderCtrl, CTreeCtrl,
// CToolTipCtrl. Creating one registers the common controls' classes first. The owner-drawn list,
// header and tab controls receive their reflected WM_DRAWITEM in the virtual DrawItem.
#pragma once

#include "afxwin.h"

// Most calls here become one window message to the common control behind m_hWnd, so the items,
// selection and ranges live in the control and these classes declare no fields of their own. Const
// members read through a private Query or ::SendMessageW itself, the others through SendMessage. A
// control must therefore have its window before other calls mean anything: with a null m_hWnd,
// ::SendMessageW fails and answers 0, which a caller cannot tell from an empty control. Drawing
// and other parent notifications come back the opposite way, through OnChildNotify.
class CHeaderCtrl : public CWnd {
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetItemCount() const { return Query(HDM_GETITEMCOUNT); }
  // The mask in pHeaderItem selects the fields to fetch, so the caller sets it before the call;
  // for HDI_TEXT it also supplies the buffer and its length.
  BOOL GetItem(int nPos, HDITEM* pHeaderItem) const { return Query(HDM_GETITEMW, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(pHeaderItem)); }
  BOOL SetItem(int nPos, HDITEM* pHeaderItem) { return Send(HDM_SETITEMW, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(pHeaderItem)); }
  // Answers the new item's index, or -1 on failure. An nPos at or past the item count appends.
  int InsertItem(int nPos, HDITEM* phdi) { return Send(HDM_INSERTITEMW, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(phdi)); }
  BOOL DeleteItem(int nPos) { return Send(HDM_DELETEITEM, static_cast<WPARAM>(nPos)); }
  // Only computes: the header fills the WINDOWPOS that pHeaderLayout points to and takes its own
  // height off the given rectangle. The caller still has to move the window with those values.
  BOOL Layout(HDLAYOUT* pHeaderLayout) { return Send(HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(pHeaderLayout)); }
  BOOL GetItemRect(int nIndex, LPRECT lpRect) const { return Query(HDM_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect)); }

  // The system sends WM_DRAWITEM for a header item only when its format has HDF_OWNERDRAW, so an
  // override stays idle until items are given that flag.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  // Narrows the result to int, which suits counts, indexes and BOOLs. A message that answers a
  // pointer or handle must not go through here, since a 64-bit build would lose its upper half.
  int Query(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return static_cast<int>(::SendMessageW(m_hWnd, message, wParam, lParam));
  }
  int Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return static_cast<int>(SendMessage(message, wParam, lParam)); }
};

class CListCtrl : public CWnd {
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  COLORREF GetBkColor() const { return static_cast<COLORREF>(Query(LVM_GETBKCOLOR)); }
  BOOL SetBkColor(COLORREF cr) { return Send(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(cr)) != 0; }
  COLORREF GetTextColor() const { return static_cast<COLORREF>(Query(LVM_GETTEXTCOLOR)); }
  BOOL SetTextColor(COLORREF cr) { return Send(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(cr)) != 0; }
  COLORREF GetTextBkColor() const { return static_cast<COLORREF>(Query(LVM_GETTEXTBKCOLOR)); }
  // CLR_NONE leaves the text background transparent, so that the list's own background shows
  // behind the labels.
  BOOL SetTextBkColor(COLORREF cr) { return Send(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(cr)) != 0; }
  DWORD GetExtendedStyle() const { return static_cast<DWORD>(Query(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
  // The zero wParam is the mask, and zero means that all extended styles are replaced, not merged.
  // With LVS_EX_GRIDLINES set, passing LVS_EX_FULLROWSELECT alone turns the grid lines off; to add
  // a style, pass GetExtendedStyle() | LVS_EX_FULLROWSELECT. Answers the previous styles.
  DWORD SetExtendedStyle(DWORD dwNewStyle) {
    return static_cast<DWORD>(Send(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(dwNewStyle)));
  }

  int GetItemCount() const { return static_cast<int>(Query(LVM_GETITEMCOUNT)); }
  // The item and subitem are named inside pItem (iItem, iSubItem), hence the zero wParam. For
  // LVIF_TEXT the caller supplies a buffer, but the control may instead point pszText at its own
  // text, so read the text through pszText after the call.
  BOOL GetItem(LVITEM* pItem) const { return Query(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(pItem)) != 0; }
  BOOL SetItem(const LVITEM* pItem) { return Send(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(pItem)) != 0; }
  BOOL SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState, UINT nStateMask,
               LPARAM lParam);
  // Only the bits named in nMask are meaningful in the answer, so ask for each bit that is to be
  // tested.
  UINT GetItemState(int nItem, UINT nMask) const { return static_cast<UINT>(Query(LVM_GETITEMSTATE, static_cast<WPARAM>(nItem), static_cast<LPARAM>(nMask))); }
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  // Only state and stateMask of pItem count here; the item comes from nItem, and -1 applies the
  // change to every item. Bits outside stateMask keep their value: state 0 with stateMask
  // LVIS_SELECTED deselects and leaves the focus alone.
  BOOL SetItemState(int nItem, LVITEM* pItem) { return Send(LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pItem)) != 0; }
  CString GetItemText(int nItem, int nSubItem) const;
  int GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const;
  BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
  // The item's lParam (LVM_GETITEMW with LVIF_PARAM, through the window procedure).
  DWORD_PTR GetItemData(int nItem) const;
  BOOL SetItemData(int nItem, DWORD_PTR dwData);
  // The search starts after nItem and leaves it out, so -1 begins at the first item. To visit the
  // selection, pass -1 with LVNI_SELECTED, then feed each answer back in until -1 comes out.
  int GetNextItem(int nItem, int nFlags) const { return static_cast<int>(Query(LVM_GETNEXTITEM, static_cast<WPARAM>(nItem), MAKELPARAM(nFlags, 0))); }
  // nCode: LVIR_BOUNDS, LVIR_ICON, LVIR_LABEL or LVIR_SELECTBOUNDS.
  BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
  BOOL GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const;
  // The bare width of the text, without the margins a column adds. A column set to exactly this
  // width cuts the string off, so add some padding.
  int GetStringWidth(LPCTSTR lpsz) const { return static_cast<int>(Query(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(lpsz))); }
  UINT GetSelectedCount() const { return static_cast<UINT>(Query(LVM_GETSELECTEDCOUNT)); }
  int GetTopIndex() const { return static_cast<int>(Query(LVM_GETTOPINDEX)); }
  // Counts only rows that fit completely, in list and report view; in the icon views the answer is
  // the total number of items.
  int GetCountPerPage() const { return static_cast<int>(Query(LVM_GETCOUNTPERPAGE)); }
  // The list's header (its permanent object when one is attached).
  CHeaderCtrl* GetHeaderCtrl() const;
  // Check boxes (LVS_EX_CHECKBOXES) are the state image: 1 unchecked, 2 checked. GetCheck
  // answers the image's index minus one, so an item without a state image answers -1.
  BOOL GetCheck(int nItem) const;
  BOOL SetCheck(int nItem, BOOL fCheck = TRUE);

  int GetColumnWidth(int nCol) const { return static_cast<int>(Query(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol))); }
  // The width travels in the low word, so just 16 bits of cx arrive. The special value
  // LVSCW_AUTOSIZE (-1) goes out as 0xFFFF, which the control reads as -1 again.
  BOOL SetColumnWidth(int nCol, int cx) { return Send(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol), MAKELPARAM(cx, 0)) != 0; }
  BOOL GetColumn(int nCol, LVCOLUMN* pColumn) const { return Query(LVM_GETCOLUMNW, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(pColumn)) != 0; }
  BOOL SetColumn(int nCol, const LVCOLUMN* pColumn) { return Send(LVM_SETCOLUMNW, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(pColumn)) != 0; }
  // Answers the new column's index, or -1 on failure.
  int InsertColumn(int nCol, const LVCOLUMN* pColumn) { return static_cast<int>(Send(LVM_INSERTCOLUMNW, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(pColumn))); }
  int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
  BOOL DeleteColumn(int nCol) { return Send(LVM_DELETECOLUMN, static_cast<WPARAM>(nCol)) != 0; }

  // Adds a whole row, so iSubItem must be 0; the other columns are filled afterwards. Use the
  // answered index for that, not pItem->iItem: a list with a sort style may place the row
  // elsewhere. -1 means failure.
  int InsertItem(const LVITEM* pItem) { return static_cast<int>(Send(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(pItem))); }
  int InsertItem(int nItem, LPCTSTR lpszItem);
  int InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
  int InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam);
  // Later items move down by one: after deleting item 2, the former item 3 is item 2. A loop that
  // deletes several items should therefore run from the highest index to the lowest.
  BOOL DeleteItem(int nItem) { return Send(LVM_DELETEITEM, static_cast<WPARAM>(nItem)) != 0; }
  BOOL DeleteAllItems() { return Send(LVM_DELETEALLITEMS) != 0; }
  // With nStart -1 the search covers the list from its beginning; otherwise it starts after
  // nStart, leaving that item out. Answers -1 when nothing matches.
  int FindItem(LVFINDINFO* pFindInfo, int nStart = -1) const {
    return static_cast<int>(Query(LVM_FINDITEMW, static_cast<WPARAM>(nStart), reinterpret_cast<LPARAM>(pFindInfo)));
  }
  // pfnCompare receives the lParam values of two items, not their indexes, and dwData as its third
  // argument, so each item needs distinguishing data before the sort. The callback must not send
  // messages to the list while it runs. Indexes held from before the sort may name other items
  // afterwards.
  BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData) {
    return Send(LVM_SORTITEMS, static_cast<WPARAM>(dwData), reinterpret_cast<LPARAM>(pfnCompare)) != 0;
  }

  // The caller sets pt in client coordinates; the control fills in flags and iItem. Answers the
  // item's index, or -1 when the point is on none.
  int HitTest(LVHITTESTINFO* pHitTestInfo) const { return static_cast<int>(Query(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo))); }
  int HitTest(CPoint pt, UINT* pFlags = nullptr) const;
  // Unlike HitTest, this also fills iSubItem, so it can tell which column of a report view was
  // hit.
  int SubItemHitTest(LPLVHITTESTINFO pInfo) { return static_cast<int>(Send(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(pInfo))); }
  // With bPartialOK TRUE, an item that is already partly in view causes no scrolling.
  BOOL EnsureVisible(int nItem, BOOL bPartialOK) { return Send(LVM_ENSUREVISIBLE, static_cast<WPARAM>(nItem), MAKELPARAM(bPartialOK, 0)) != 0; }
  // Distances are relative and in pixels, except that in list view cx counts columns. Negative
  // values scroll back; the cast to WPARAM keeps the sign by extending it.
  BOOL Scroll(CSize size) { return Send(LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy) != 0; }
  // Only marks the items as needing paint; they are drawn at the next WM_PAINT, so call
  // UpdateWindow when the change has to show at once.
  BOOL RedrawItems(int nFirst, int nLast) { return Send(LVM_REDRAWITEMS, static_cast<WPARAM>(nFirst), nLast) != 0; }
  BOOL Update(int nItem) { return Send(LVM_UPDATE, static_cast<WPARAM>(nItem)) != 0; }

  // Called for lists with LVS_OWNERDRAWFIXED in report view. The system asks once per row, with
  // the row index in itemID, so an override draws every column itself.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  // Keeps the full LRESULT, since item data and other pointer-sized results would not survive a
  // cast to int; each caller narrows to its own type.
  LRESULT Query(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::SendMessageW(m_hWnd, message, wParam, lParam); }
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return SendMessage(message, wParam, lParam); }
};

class CTabCtrl : public CWnd {
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetItemCount() const { return Query(TCM_GETITEMCOUNT); }
  BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const { return Query(TCM_GETITEMW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)); }
  BOOL SetItem(int nItem, TCITEM* pTabCtrlItem) { return Send(TCM_SETITEMW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)); }
  int InsertItem(int nItem, TCITEM* pTabCtrlItem) { return Send(TCM_INSERTITEMW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)); }
  int InsertItem(int nItem, LPCTSTR lpszItem);
  int InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
  BOOL DeleteItem(int nItem) { return Send(TCM_DELETEITEM, static_cast<WPARAM>(nItem)); }
  BOOL DeleteAllItems() { return Send(TCM_DELETEALLITEMS); }
  int GetCurSel() const { return Query(TCM_GETCURSEL); }
  // Answers the previously selected tab, or -1 if there was none. The control sends no
  // TCN_SELCHANGE for this message, so code that swaps pages in that handler must also swap them
  // after this call.
  int SetCurSel(int nItem) { return Send(TCM_SETCURSEL, static_cast<WPARAM>(nItem)); }
  int GetCurFocus() const { return Query(TCM_GETCURFOCUS); }
  // Without TCS_BUTTONS, moving the focus also selects the tab and sends TCN_SELCHANGING and
  // TCN_SELCHANGE, unlike SetCurSel.
  void SetCurFocus(int nItem) { Send(TCM_SETCURFOCUS, static_cast<WPARAM>(nItem)); }
  BOOL GetItemRect(int nItem, LPRECT lpRect) const { return Query(TCM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)); }
  int HitTest(TCHITTESTINFO* pHitTestInfo) const { return Query(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)); }
  // bLarger: the window rectangle for a display area; else the display area of a window rectangle.
  void AdjustRect(BOOL bLarger, LPRECT lpRect) { Send(TCM_ADJUSTRECT, bLarger, reinterpret_cast<LPARAM>(lpRect)); }
  // Both sizes travel as two 16-bit words: 100 by 24 is sent as 0x00180064. The control answers
  // the old size packed the same way, which the CSize constructor splits again. The width matters
  // only for fixed-width or owner-drawn tabs.
  CSize SetItemSize(CSize size) { return CSize(static_cast<DWORD>(Send(TCM_SETITEMSIZE, 0, MAKELPARAM(size.cx, size.cy)))); }
  void SetPadding(CSize size) { Send(TCM_SETPADDING, 0, MAKELPARAM(size.cx, size.cy)); }
  int GetRowCount() const { return Query(TCM_GETROWCOUNT); }

  // Reached only for tab controls created with TCS_OWNERDRAWFIXED; itemID is the tab's index.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  int Query(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return static_cast<int>(::SendMessageW(m_hWnd, message, wParam, lParam));
  }
  int Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return static_cast<int>(SendMessage(message, wParam, lParam)); }
};

class CProgressCtrl : public CWnd {
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // Both bounds share one lParam as 16-bit words, hence the short parameters; SetRange32 takes
  // wider ranges.
  void SetRange(short nLower, short nUpper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper)); }
  void SetRange32(int nLower, int nUpper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper); }
  void GetRange(int& nLower, int& nUpper) const;
  int GetPos() const { return static_cast<int>(::SendMessageW(m_hWnd, PBM_GETPOS, 0, 0)); }
  // Answers the position before the change. A value outside the range is moved to the nearest
  // bound.
  int SetPos(int nPos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(nPos))); }
  int OffsetPos(int nPos) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(nPos))); }
  int SetStep(int nStep) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(nStep))); }
  // Advances by the SetStep amount (10 unless set) and answers the old position: at 30 in a range
  // of 0 to 100, the bar moves to 40 and the answer is 30. Stepping past the upper bound starts
  // over from the beginning, where SetPos would stop at the bound.
  int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};

class CSliderCtrl : public CWnd {
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetLineSize() const { return Query(TBM_GETLINESIZE); }
  int SetLineSize(int nSize) { return Send(TBM_SETLINESIZE, 0, nSize); }
  int GetPageSize() const { return Query(TBM_GETPAGESIZE); }
  int SetPageSize(int nSize) { return Send(TBM_SETPAGESIZE, 0, nSize); }
  int GetRangeMax() const { return Query(TBM_GETRANGEMAX); }
  int GetRangeMin() const { return Query(TBM_GETRANGEMIN); }
  void GetRange(int& nMin, int& nMax) const { nMin = GetRangeMin(); nMax = GetRangeMax(); }
  void SetRangeMin(int nMin, BOOL bRedraw = FALSE) { Send(TBM_SETRANGEMIN, bRedraw, nMin); }
  void SetRangeMax(int nMax, BOOL bRedraw = FALSE) { Send(TBM_SETRANGEMAX, bRedraw, nMax); }
  // Packs both bounds into 16-bit words, so larger values lose their upper bits: 100000 (0x186A0)
  // arrives as 0x86A0. For such ranges call SetRangeMin and SetRangeMax, which send the whole int.
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE) { Send(TBM_SETRANGE, bRedraw, MAKELPARAM(nMin, nMax)); }
  int GetPos() const { return Query(TBM_GETPOS); }
  // The TRUE asks for a redraw at the new position. The parent gets no scroll message for this, so
  // code that follows the slider has to be updated by the caller.
  void SetPos(int nPos) { Send(TBM_SETPOS, TRUE, nPos); }
  BOOL SetTic(int nTic) { return Send(TBM_SETTIC, 0, nTic); }
  // Works only for sliders created with TBS_AUTOTICKS.
  void SetTicFreq(int nFreq) { Send(TBM_SETTICFREQ, static_cast<WPARAM>(nFreq)); }
  // The ticks at both ends of the range stay; only those between them are removed.
  void ClearTics(BOOL bRedraw = FALSE) { Send(TBM_CLEARTICS, bRedraw); }
  void GetChannelRect(LPRECT lprc) const { Query(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(lprc)); }
  void GetThumbRect(LPRECT lprc) const { Query(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(lprc)); }

 private:
  int Query(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return static_cast<int>(::SendMessageW(m_hWnd, message, wParam, lParam));
  }
  int Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return static_cast<int>(SendMessage(message, wParam, lParam)); }
};

class CTreeCtrl : public CWnd {
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  UINT GetCount() const { return static_cast<UINT>(Query(TVM_GETCOUNT)); }
  UINT GetIndent() const { return static_cast<UINT>(Query(TVM_GETINDENT)); }
  void SetIndent(UINT nIndent) { Send(TVM_SETINDENT, nIndent); }
  // Every tree walk goes through here: nCode names the relation and hItem the starting point, and
  // null means there is no such item. The root, selection, drop target and first visible item need
  // no starting point, so their callers pass nullptr.
  HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const {
    return reinterpret_cast<HTREEITEM>(Query(TVM_GETNEXTITEM, nCode, reinterpret_cast<LPARAM>(hItem)));
  }
  BOOL ItemHasChildren(HTREEITEM hItem) const;
  HTREEITEM GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUS); }
  HTREEITEM GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
  HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
  HTREEITEM GetNextVisibleItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXTVISIBLE); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
  // The first top-level item only; the others follow through GetNextSiblingItem. A full walk
  // starts here and descends with GetChildItem.
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }

  BOOL GetItem(TVITEM* pItem) const { return Query(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(pItem)) != 0; }
  BOOL SetItem(TVITEM* pItem) { return Send(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(pItem)) != 0; }
  CString GetItemText(HTREEITEM hItem) const;
  BOOL SetItemText(HTREEITEM hItem, LPCTSTR lpszItem);
  BOOL GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
  BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage);
  UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const;
  BOOL SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask);
  DWORD_PTR GetItemData(HTREEITEM hItem) const;
  BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
  BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const;
  // Check boxes (TVS_CHECKBOXES) are the state image: 1 unchecked, 2 checked.
  BOOL GetCheck(HTREEITEM hItem) const;
  BOOL SetCheck(HTREEITEM hItem, BOOL fCheck = TRUE);

  // Answers the new item's handle, or null on failure. The handle stays the item's identity until
  // it is deleted, unlike a list index, which shifts as rows come and go.
  HTREEITEM InsertItem(LPTVINSERTSTRUCT lpInsertStruct) {
    return reinterpret_cast<HTREEITEM>(Send(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(lpInsertStruct)));
  }
  HTREEITEM InsertItem(UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState, UINT nStateMask,
                       LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter);
  HTREEITEM InsertItem(LPCTSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
  HTREEITEM InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent = TVI_ROOT,
                       HTREEITEM hInsertAfter = TVI_LAST);
  // Takes the item's whole subtree with it, and every handle in that subtree becomes invalid. When
  // deleting while walking siblings, fetch the next sibling first.
  BOOL DeleteItem(HTREEITEM hItem) { return Send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(hItem)) != 0; }
  // TVI_ROOT is no real item but the invisible parent of all top-level ones, so deleting it
  // empties the tree.
  BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
  // TVE_COLLAPSERESET also deletes the children and must be combined with TVE_COLLAPSE.
  BOOL Expand(HTREEITEM hItem, UINT nCode) { return Send(TVM_EXPAND, nCode, reinterpret_cast<LPARAM>(hItem)) != 0; }
  BOOL Select(HTREEITEM hItem, UINT nCode) { return Send(TVM_SELECTITEM, nCode, reinterpret_cast<LPARAM>(hItem)) != 0; }
  // Passing nullptr clears the selection. The control sends its TVN_SELCHANGING and TVN_SELCHANGED
  // notifications as it does for a user's click.
  BOOL SelectItem(HTREEITEM hItem) { return Select(hItem, TVGN_CARET); }
  BOOL SelectDropTarget(HTREEITEM hItem) { return Select(hItem, TVGN_DROPHILITE); }
  // Expands collapsed parents as needed. FALSE is no sign of failure: the control answers nonzero
  // only when it scrolled without expanding anything.
  BOOL EnsureVisible(HTREEITEM hItem) { return Send(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(hItem)) != 0; }
  // Sorts the direct children of hItem alphabetically by label; deeper levels keep their order.
  BOOL SortChildren(HTREEITEM hItem) { return Send(TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(hItem)) != 0; }
  HTREEITEM HitTest(CPoint pt, UINT* pFlags = nullptr) const;
  HTREEITEM HitTest(TVHITTESTINFO* pHitTestInfo) const {
    return reinterpret_cast<HTREEITEM>(Query(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
  }

 private:
  // Stays at LRESULT width because tree messages answer HTREEITEM handles, which are pointers; an
  // int would cut them on 64-bit Windows.
  LRESULT Query(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const { return ::SendMessageW(m_hWnd, message, wParam, lParam); }
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return SendMessage(message, wParam, lParam); }
};

// A tooltip window. Tools are windows (nIDTool 0: the tool is pWnd itself) or rectangles of a
// window (nIDTool and lpRectTool). The tooltip learns of the mouse through RelayEvent, which the
// tool's PreTranslateMessage calls for each message of the thread's loops.
class CToolTipCtrl : public CWnd {
 public:
  virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
  void Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, bActivate); }
  // With the default LPSTR_TEXTCALLBACKW no text is stored; the tooltip asks for it by
  // notification whenever the tip is about to show, which suits text that changes.
  BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText = LPSTR_TEXTCALLBACKW, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
  // A tool is identified by its window and id together, so pass the same nIDTool as at AddTool.
  void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
  int GetToolCount() const { return static_cast<int>(::SendMessageW(m_hWnd, TTM_GETTOOLCOUNT, 0, 0)); }
  BOOL GetToolInfo(TOOLINFO& ToolInfo, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
  void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect);
  void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  // Hands a mouse message to the tooltip; nothing while it has no window.
  void RelayEvent(LPMSG lpMsg);
  // TTDT_AUTOMATIC derives all three delays from one value in milliseconds: 500 gives 500 before
  // the tip shows, 5000 until it hides and 100 when moving between tools.
  void SetDelayTime(UINT nDelay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, static_cast<LPARAM>(nDelay)); }
  // Despite its name, dwDuration selects which delay to set (a TTDT_ value), and iTime is the time
  // in milliseconds, of which only the low 16 bits are sent.
  void SetDelayTime(DWORD dwDuration, int iTime) { SendMessage(TTM_SETDELAYTIME, dwDuration, MAKELPARAM(iTime, 0)); }
  // Also what makes tips multi-line: once a width is set, long text wraps and line breaks count.
  // -1 allows any width on one line. Answers the previous maximum.
  int SetMaxTipWidth(int iWidth) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, iWidth)); }
  // Has no effect while visual styles draw the tooltip; the same holds for the text colour.
  void SetTipBkColor(COLORREF clr) { SendMessage(TTM_SETTIPBKCOLOR, clr); }
  void SetTipTextColor(COLORREF clr) { SendMessage(TTM_SETTIPTEXTCOLOR, clr); }
  // Hides the tip now on screen; the tools stay registered, so it can appear again.
  void Pop() { SendMessage(TTM_POP); }

 private:
  // The tool record for pWnd and nIDTool, of the size every comctl32 accepts.
  static TOOLINFO ToolInfoFor(CWnd* pWnd, UINT_PTR nIDTool);
};
