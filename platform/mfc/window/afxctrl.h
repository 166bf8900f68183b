// The standard controls: CStatic, CButton, CEdit, CListBox, CComboBox. Each wraps its control's
// messages; the owner-drawn ones receive their reflected WM_DRAWITEM (and the list and combo
// boxes WM_MEASUREITEM, WM_COMPAREITEM, WM_DELETEITEM, the list box WM_VKEYTOITEM and
// WM_CHARTOITEM) in their virtual DrawItem, MeasureItem, ... through OnChildNotify.
#pragma once

#include "afxgdi.h"
#include "afxwnd.h"

// Thin typed wrappers that turn C++ calls into window messages for the standard controls. The
// objects keep no state of their own here: text, selection and item data live in the window behind
// m_hWnd, so a method needs a created or attached window. In the list and combo boxes, reads go
// through the private const Query and changes through Send, which both narrow the reply to int.
// Control flows back the other way through OnChildNotify, which leads to the virtual owner-draw
// methods a derived class overrides.
class CStatic : public CWnd {
 public:
  virtual BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                      UINT nID = 0xffff);
  HICON SetIcon(HICON hIcon) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(hIcon))); }
  HICON GetIcon() { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
  // Answers the bitmap shown before, or null. The control does not free that handle, so the caller
  // must keep track of who deletes it.
  HBITMAP SetBitmap(HBITMAP hBitmap) {
    return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
  }
  HBITMAP GetBitmap() { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP)); }
};

class CButton : public CWnd {
 public:
  virtual BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  UINT GetState() { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
  // Changes only the pushed look. It does not click the button, so the parent gets no BN_CLICKED.
  void SetState(BOOL bHighlight) { SendMessage(BM_SETSTATE, bHighlight); }
  // 0 is unchecked, 1 checked and 2 indeterminate, the last only for three-state buttons.
  int GetCheck() { return static_cast<int>(SendMessage(BM_GETCHECK)); }
  void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
  // Keeps the low byte, where the button type lies: WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX is
  // 0x50000003 and gives 3. Other low-byte flags, such as BS_BITMAP, stay in the result, so mask
  // further before comparing types.
  UINT GetButtonStyle() const { return static_cast<UINT>(GetStyle() & 0xff); }
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) { SendMessage(BM_SETSTYLE, nStyle, bRedraw); }
  HBITMAP SetBitmap(HBITMAP hBitmap) {
    return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
  }
  HICON SetIcon(HICON hIcon) {
    return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(hIcon)));
  }

  // An owner-drawn button (BS_OWNERDRAW) draws here; the default draws nothing.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CEdit : public CWnd {
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  BOOL CanUndo() { return static_cast<BOOL>(SendMessage(EM_CANUNDO)); }
  int GetLineCount() { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
  BOOL GetModify() { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
  // Clear the flag after saving the text; the control sets it again at the user's next edit.
  void SetModify(BOOL bModified = TRUE) { SendMessage(EM_SETMODIFY, bModified); }
  // Packs the start in the low word and the end in the high word, so it serves only positions up
  // to 65535; use the two-int form for longer text.
  DWORD GetSel() { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
  void GetSel(int& nStartChar, int& nEndChar);
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
  // Unpacks the form GetSel() answers. The halves widen as unsigned words, so 0xFFFF becomes 65535
  // and not -1.
  void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE) { SetSel(LOWORD(dwSelection), HIWORD(dwSelection), bNoScroll); }
  // With nothing selected the text is inserted at the caret. Unless bCanUndo is TRUE, the
  // replacement cannot be undone.
  void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE) {
    SendMessage(EM_REPLACESEL, bCanUndo, reinterpret_cast<LPARAM>(lpszNewText));
  }
  // The characters of line nIndex (not NUL-terminated); nMaxLength is the buffer's size.
  int GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const;
  int LineIndex(int nLine = -1) const { return static_cast<int>(::SendMessage(m_hWnd, EM_LINEINDEX, static_cast<WPARAM>(nLine), 0)); }
  int LineLength(int nLine = -1) const { return static_cast<int>(::SendMessage(m_hWnd, EM_LINELENGTH, static_cast<WPARAM>(nLine), 0)); }
  // The message takes the horizontal amount first, hence the swapped arguments. Negative nLines
  // scrolls up.
  void LineScroll(int nLines, int nChars = 0) { SendMessage(EM_LINESCROLL, static_cast<WPARAM>(nChars), nLines); }
  // Restricts what the user can enter; text already present or set by the program is not cut. 0
  // selects the control's own maximum.
  void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars)); }
  void SetLimitText(UINT nMax) { SendMessage(EM_SETLIMITTEXT, nMax); }
  UINT GetLimitText() const { return static_cast<UINT>(::SendMessage(m_hWnd, EM_GETLIMITTEXT, 0, 0)); }
  BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, bReadOnly)); }
  void SetPasswordChar(TCHAR ch) { SendMessage(EM_SETPASSWORDCHAR, ch); }
  // Both margins travel in one value, left in the low word and right in the high word:
  // SetMargins(4, 6) sends 0x00060004.
  void SetMargins(UINT nLeft, UINT nRight) { SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(nLeft, nRight)); }
  BOOL Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO)); }
  // Deletes the selection without touching the clipboard, unlike Cut.
  void Clear() { SendMessage(WM_CLEAR); }
  void Copy() { SendMessage(WM_COPY); }
  void Cut() { SendMessage(WM_CUT); }
  void Paste() { SendMessage(WM_PASTE); }
};

class CListBox : public CWnd {
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  int GetCount() const { return Query(LB_GETCOUNT); }
  // LB_ERR (-1) when nothing is selected. In a multiple-selection list box this is the focused
  // item, selected or not, so use GetSelCount and GetSelItems there.
  int GetCurSel() const { return Query(LB_GETCURSEL); }
  // For single-selection list boxes. Passing -1 clears the selection and answers LB_ERR even
  // though it worked.
  int SetCurSel(int nSelect) { return Send(LB_SETCURSEL, static_cast<WPARAM>(nSelect)); }
  int GetSel(int nIndex) const { return Query(LB_GETSEL, static_cast<WPARAM>(nIndex)); }
  // For multiple-selection list boxes. The message wants the flag first and the index second;
  // index -1 applies the flag to every item.
  int SetSel(int nIndex, BOOL bSelect = TRUE) { return Send(LB_SETSEL, bSelect, nIndex); }
  int GetSelCount() const { return Query(LB_GETSELCOUNT); }
  int GetSelItems(int nMaxItems, LPINT rgIndex) const {
    return Query(LB_GETSELITEMS, static_cast<WPARAM>(nMaxItems), reinterpret_cast<LPARAM>(rgIndex));
  }
  int GetCaretIndex() const { return Query(LB_GETCARETINDEX); }
  int SetCaretIndex(int nIndex, BOOL bScroll = TRUE) { return Send(LB_SETCARETINDEX, static_cast<WPARAM>(nIndex), bScroll); }
  int GetTopIndex() const { return Query(LB_GETTOPINDEX); }
  int SetTopIndex(int nIndex) { return Send(LB_SETTOPINDEX, static_cast<WPARAM>(nIndex)); }
  // The buffer must hold GetTextLen(nIndex) + 1 characters, since the message carries no size to
  // stop at.
  int GetText(int nIndex, LPTSTR lpszBuffer) const {
    return Query(LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer));
  }
  void GetText(int nIndex, CString& rString) const;
  int GetTextLen(int nIndex) const { return Query(LB_GETTEXTLEN, static_cast<WPARAM>(nIndex)); }
  // Bypasses Query, whose cast to int would cut a 64-bit value or pointer. A bad index gives
  // LB_ERR widened to all ones, which looks the same as a stored -1.
  DWORD_PTR GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(::SendMessage(m_hWnd, LB_GETITEMDATA, static_cast<WPARAM>(nIndex), 0));
  }
  int SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return Send(LB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData));
  }
  // Failure therefore appears as a pointer of all ones, not as null.
  void* GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
  int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData)); }
  int GetItemRect(int nIndex, LPRECT lpRect) const {
    return Query(LB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect));
  }
  int GetItemHeight(int nIndex) const { return Query(LB_GETITEMHEIGHT, static_cast<WPARAM>(nIndex)); }
  int SetItemHeight(int nIndex, UINT cyItemHeight) { return Send(LB_SETITEMHEIGHT, static_cast<WPARAM>(nIndex), MAKELONG(cyItemHeight, 0)); }
  int GetHorizontalExtent() const { return Query(LB_GETHORIZONTALEXTENT); }
  // The list box does not work out the width from its strings, so the caller must update it when
  // longer items are added.
  void SetHorizontalExtent(int cxExtent) { Send(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(cxExtent)); }
  // The item nearest the client point; bOutside is TRUE when the point lies outside every item.
  UINT ItemFromPoint(CPoint pt, BOOL& bOutside) const;

  // With LBS_SORT the item lands at its sorted place, so use the answered index for SetItemData
  // instead of assuming the end.
  int AddString(LPCTSTR lpszItem) { return Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszItem)); }
  // Does not sort, even with LBS_SORT; index -1 appends.
  int InsertString(int nIndex, LPCTSTR lpszItem) {
    return Send(LB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszItem));
  }
  // Later items move down by one, so delete several from the highest index to the lowest. Answers
  // the number of items left.
  int DeleteString(UINT nIndex) { return Send(LB_DELETESTRING, nIndex); }
  void ResetContent() { Send(LB_RESETCONTENT); }
  // Matches a prefix, ignoring case. The search starts after nStartAfter and wraps round to the
  // top; -1 searches from the first item.
  int FindString(int nStartAfter, LPCTSTR lpszItem) const {
    return Query(LB_FINDSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszItem));
  }
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    return Query(LB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), reinterpret_cast<LPARAM>(lpszFind));
  }
  int SelectString(int nStartAfter, LPCTSTR lpszItem) {
    return Send(LB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszItem));
  }

  // Owner-draw operations; the defaults draw and measure nothing, compare equal (0), delete
  // nothing and let the list box handle keys (-1).
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  // A fixed-height owner-drawn list box asks once, while it is being created. An object attached
  // later, as DDX_Control does, misses that call and should use SetItemHeight.
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  // A negative result sorts the first item before the second, a positive one after it.
  virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
  virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);
  // -2 means the key was fully handled, -1 asks for the default action, and 0 or more names the
  // item on which to perform that default action.
  virtual int VKeyToItem(UINT nKey, UINT nIndex);
  virtual int CharToItem(UINT nKey, UINT nIndex);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  int Query(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return static_cast<int>(::SendMessage(m_hWnd, message, wParam, lParam));
  }
  int Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return static_cast<int>(SendMessage(message, wParam, lParam)); }
};

class CComboBox : public CWnd {
 public:
  virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  int GetCount() const { return Query(CB_GETCOUNT); }
  int GetCurSel() const { return Query(CB_GETCURSEL); }
  int SetCurSel(int nSelect) { return Send(CB_SETCURSEL, static_cast<WPARAM>(nSelect)); }
  DWORD GetEditSel() const { return static_cast<DWORD>(::SendMessage(m_hWnd, CB_GETEDITSEL, 0, 0)); }
  // Start and end are packed into 16 bits each, so an end of -1 becomes 0xFFFF and selects to the
  // end of the text. A drop list has no edit field and answers CB_ERR, which is nonzero.
  BOOL SetEditSel(int nStartChar, int nEndChar) { return Send(CB_SETEDITSEL, 0, MAKELONG(nStartChar, nEndChar)); }
  BOOL LimitText(int nMaxChars) { return Send(CB_LIMITTEXT, static_cast<WPARAM>(nMaxChars)); }
  // Calls ::SendMessage directly to keep the full pointer width, as CListBox::GetItemData does.
  DWORD_PTR GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(::SendMessage(m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(nIndex), 0));
  }
  int SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return Send(CB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData));
  }
  // The buffer needs GetLBTextLen(nIndex) + 1 characters.
  int GetLBText(int nIndex, LPTSTR lpszText) const {
    return Query(CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszText));
  }
  void GetLBText(int nIndex, CString& rString) const;
  int GetLBTextLen(int nIndex) const { return Query(CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex)); }
  int GetItemHeight(int nIndex) const { return Query(CB_GETITEMHEIGHT, static_cast<WPARAM>(nIndex)); }
  // Index -1 sets the height of the selection field; 0 sets the list items, or item 0 alone with
  // CBS_OWNERDRAWVARIABLE.
  int SetItemHeight(int nIndex, UINT cyItemHeight) { return Send(CB_SETITEMHEIGHT, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(cyItemHeight)); }
  BOOL GetDroppedState() const { return Query(CB_GETDROPPEDSTATE); }
  void ShowDropDown(BOOL bShowIt = TRUE) { Send(CB_SHOWDROPDOWN, bShowIt); }
  // The rectangle is in screen coordinates.
  void GetDroppedControlRect(LPRECT lprect) const { Query(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(lprect)); }
  int SetDroppedWidth(UINT nWidth) { return Send(CB_SETDROPPEDWIDTH, nWidth); }

  int AddString(LPCTSTR lpszString) { return Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszString)); }
  int InsertString(int nIndex, LPCTSTR lpszString) {
    return Send(CB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszString));
  }
  int DeleteString(UINT nIndex) { return Send(CB_DELETESTRING, nIndex); }
  void ResetContent() { Send(CB_RESETCONTENT); }
  int FindString(int nStartAfter, LPCTSTR lpszString) const {
    return Query(CB_FINDSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszString));
  }
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    return Query(CB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), reinterpret_cast<LPARAM>(lpszFind));
  }
  int SelectString(int nStartAfter, LPCTSTR lpszString) {
    return Send(CB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszString));
  }

  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
  // The place to free memory hung on an item's data, since items also go through DeleteString,
  // ResetContent and the window's destruction.
  virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  // Use only where the reply fits an int; pointer-sized replies must avoid this cast.
  int Query(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return static_cast<int>(::SendMessage(m_hWnd, message, wParam, lParam));
  }
  int Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { return static_cast<int>(SendMessage(message, wParam, lParam)); }
};
