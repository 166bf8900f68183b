#pragma once
// FCEditCtrl (control type "edit"): a standard edit control with the owner-draw background and
// the bordered frame ("border", "color_lt", "color_rb"). Typing, selection and the caret stay
// the edit's; it paints itself into the owner-draw base's memory DC.
//
// "singleline" (any nonzero value: one line; 0: several lines, with a vertical scroll bar,
// Enter starting a new line) switches the mode; an absent attribute keeps it. A new edit is
// a one-line edit. As an edit control does not change its behaviour when ES_MULTILINE changes
// after creation, a mode switch makes a new window in the new style for the same object,
// keeping its id, text, place among its siblings, rectangle, font and extended style.
#include <afxwin.h>

#include "FCBorderWndBase.h"
#include "FCOwnerDrawWndBase.h"

class FCEditCtrl : public FCOwnerDrawWndBaseT<FCBorderWndBaseT<CEdit>> {
 public:
  static constexpr const wchar_t* kSingleLine = L"singleline";
  // The style sets of the two modes.
  static constexpr DWORD kSingleLineStyles = ES_AUTOHSCROLL;
  static constexpr DWORD kMultiLineStyles = WS_VSCROLL | ES_WANTRETURN | ES_AUTOVSCROLL | ES_MULTILINE;

  // "edit".
  static _bstr_t GetTypeName() { return _bstr_t(L"edit"); }

  // The style the factory creates the edit with in its current mode.
  DWORD GetCreationStyle() const;
  BOOL IsSingleLine() const { return m_bSingleLine; }

  void AddTooltipTools(CToolTipCtrl*, CWnd*, int) override {}
  // The fill and colour scheme, then "singleline"; a changed mode re-creates the window.
  void LoadAttributes(FCAttrNode* node) override;

 private:
  // Makes the window anew with the style set of the current mode in place of the other one.
  void SwitchMode();

  BOOL m_bSingleLine = TRUE;
};
