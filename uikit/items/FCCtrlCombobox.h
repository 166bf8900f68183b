#pragma once
// FCCtrlCombobox (control type "uis_combobox"): a standard combo box that keeps its own
// painting and, after each paint, draws over it a two-colour frame ("color_lt" top and left,
// "color_rb" bottom and right; drawn whether or not "border" is set), a white ring inside it,
// and over its drop-down button a three-state picture ("three_state_bk", stretched, alpha
// ignored): the pressed strip while the mouse is over it and the list is dropped, the hover
// strip while the mouse is over it, the normal strip otherwise, and a grey copy of the normal
// strip while disabled. "type" is the combo style (CBS_DROPDOWN when absent).
//
// It is set up once, before its window exists (CreateFromNode); it does not read its element
// again on FC_SKINUI_WM_RELOAD_ATTRIBUTE, so a skin reload keeps its look.
#include <afxwin.h>

#include "FCColorScheme.h"
#include "FCController_Fill.h"
#include "FCController_Image.h"
#include "FCTrackWndBaseImpl.h"

class FCCtrlCombobox : public FCTrackWndBaseT<CComboBox>,
                       public FCController_3StateBK,
                       public FCController_Border,
                       public FCController_ColorScheme {
 public:
  static constexpr const wchar_t* kType = L"type";
  // Visible, with a vertical scroll bar, a tab stop.
  static constexpr DWORD kBaseStyle = WS_VISIBLE | WS_VSCROLL | WS_TABSTOP;

  // "uis_combobox".
  static _bstr_t GetTypeName() { return _bstr_t(L"uis_combobox"); }

  // Reads "three_state_bk", the border colours, "color_scheme" and "type" from the element (none:
  // the defaults), then creates the child window with the style "type" | kBaseStyle.
  BOOL CreateFromNode(FCAttrNode* node, const RECT& rect, CWnd* parent, UINT id);

  // The rectangle of the drop-down button's picture in client coordinates.
  CRect GetButtonRect() const;
  int GetComboType() const { return m_nType; }

  void OnMouseEnter() override { Invalidate(FALSE); }
  void OnMouseLeave() override { Invalidate(FALSE); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void DrawDecorations();

  int m_nType = CBS_DROPDOWN;
};
