#pragma once
// The owner-drawn buttons of the skinned windows. FCButtonBase (control type "button") is a
// standard button made owner-drawn (BS_OWNERDRAW) and painted through the owner-draw base: it
// keeps its own check state (BM_GETCHECK, BM_SETCHECK), a tooltip text ("tooltip") and the
// hand cursor ("cursor", 1 unless the skin says 0), and draws nothing itself. Derived buttons
// draw in DrawButton, which the button's own painting reaches: WM_PAINT paints the background
// into the memory DC, the button procedure sends WM_DRAWITEM with that DC to the parent, the
// parent reflects it to DrawItem, and DrawItem calls DrawButton.
//
// The pressed state is the button's own (BST_PUSHED, set by its WM_LBUTTONDOWN handling);
// pressing and releasing repaint the button, and so do the mouse entering and leaving it.
#include <afxwin.h>

#include "FCController_Basic.h"
#include "FCOwnerDrawWndBase.h"

class FCButtonBase : public FCOwnerDrawWndBaseT<CButton>, public FCController_Cursor {
 public:
  FCButtonBase() = default;

  // "button".
  static _bstr_t GetTypeName() { return _bstr_t(L"button"); }

  // Creates the window with an empty text; WS_CHILD, WS_TABSTOP and BS_OWNERDRAW are added to
  // `style` (so check and radio styles become owner-drawn too).
  BOOL Create(CWnd* parent, const RECT& rect, UINT id, DWORD style);
  // 1 while the button is pushed (BST_PUSHED).
  BOOL IsPushed();

  // The reflected WM_DRAWITEM: DrawButton on the item's DC and rectangle.
  void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
  // Draws the button into the DC; draws nothing here.
  virtual void DrawButton(CDC* dc, CRect rect) {}

  void OnMouseEnter() override;
  void OnMouseLeave() override;
  // One tool over the client area with the tooltip text (id 100), when there is a text.
  void AddTooltipTools(CToolTipCtrl* tooltip, CWnd* wnd, int extra) override;
  // "tooltip" (empty when absent), the fill and colour scheme, then "cursor" (1 when absent).
  void LoadAttributes(FCAttrNode* node) override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  const CString& GetTooltipText() const { return m_strTooltip; }

 protected:
  // A button attached from a dialog template becomes owner-drawn and a tab stop.
  void PreSubclassWindow() override;

  int m_nCheck = 0;
  CString m_strTooltip;
};
