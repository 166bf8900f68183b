#pragma once
// FCTabCtrl3Image (control type "tab_3image"): a tab control whose tabs are painted from a
// three-state strip ("three_state_bk" with its "img9part_..." settings): the selected tab in the
// pressed strip and "txt_cr_click" (hot or not), the tab under the mouse in the hover strip and
// "txt_cr_hover", the others in the normal strip and "txt_cr_normal"; each tab's text centred
// on one line. With "border" set, a frame in "color_lt" (top and left) and "color_rb" (bottom
// and right) runs around the page area from the tabs' bottom edge. Without fill attributes
// the control shows the panel behind it.
#include <afxcmn.h>

#include "FCController_Fill.h"
#include "FCController_Image.h"
#include "FCController_Text.h"
#include "FCOwnerDrawWndBase.h"

class FCTabCtrl3Image : public FCOwnerDrawWndBaseT<CTabCtrl>,
                        public FCController_Border,
                        public FCController_3StateBK9Part,
                        public FCController_3StateText {
 public:
  static constexpr int kItemTextLength = 1024;

  FCTabCtrl3Image();

  // "tab_3image".
  static _bstr_t GetTypeName() { return _bstr_t(L"tab_3image"); }

  // The font of a tab's text, and the rectangles of its picture and its text (both the tab's
  // rectangle on entry); the window's font here.
  virtual CFont* GetDrawFont(CRect* imageRect, CRect* textRect, BOOL hot, BOOL selected);

  void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
  void DrawContent(CDC* dc, const CRect& rect) override;
  void OnMouseLeave() override;
  // The fill and colour scheme, the border, then the three-state background with its
  // nine-part settings (reset first) and the text colours.
  void LoadAttributes(FCAttrNode* node) override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  int GetHotItem() const { return m_nHotItem; }

 private:
  int m_nHotItem = -1;
};
