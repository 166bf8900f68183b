#pragma once
// CTabButton (control type "tab_btn"): a three-image button used as a page tab. It shows its
// pressed image only while it is checked (the page is shown), never merely while the mouse is
// held down on it.
#include "FCButton3Image.h"

class CTabButton : public FCButton3Image {
 public:
  CTabButton() = default;

  // "tab_btn".
  static _bstr_t GetTypeName() { return _bstr_t(L"tab_btn"); }

  void DrawButton(CDC* dc, CRect rect) override;
  // The three-image button's attributes (from this thread only).
  void LoadAttributes(FCAttrNode* node) override;
  // As the three-image button, except that BM_GETSTATE asked while drawing never says pushed.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  BOOL m_bDrawing = FALSE;
};
