#pragma once
// FCHeaderCtrl3Image (control type "header_3image"): a column header whose items are painted
// from a three-state strip ("three_state_bk" with its "img9part_..." settings): the hovered
// column in the hover strip and "txt_cr_hover", the pressed one (while the mouse stays on it)
// in the pressed strip and "txt_cr_click", the others in the normal strip and "txt_cr_normal".
// The item's text keeps its format's alignment on one line with an ellipsis.
//
// An 8-pixel band at each column divider (the rightmost 8 pixels of a column, the leftmost 8
// of the next one, and the 8 pixels right of the last column) is where the divider is dragged:
// it shows neither column hot nor pressed. A derived header can refuse the hot or pressed look
// for single columns (QueryItemStates).
//
// "item_height" above 0 makes the header that high when its list lays it out (HDM_LAYOUT), and
// the list below starts there; otherwise the header keeps its standard height. "image" is
// read but not drawn.
#include <afxcmn.h>

#include "FCController_Image.h"
#include "FCController_Text.h"
#include "FCOwnerDrawWndBase.h"

class FCHeaderCtrl3Image : public FCOwnerDrawWndBaseT<CHeaderCtrl>,
                           public FCController_3StateBK9Part,
                           public FCController_3StateText,
                           public FCController_Image {
 public:
  static constexpr const wchar_t* kItemHeight = L"item_height";
  // The width of the band at a divider.
  static constexpr int kDividerBand = 8;
  // The text buffer of an item.
  static constexpr int kItemTextLength = 1024;

  // "header_3image".
  static _bstr_t GetTypeName() { return _bstr_t(L"header_3image"); }

  // Whether the column may look hot and pressed; both here.
  virtual void QueryItemStates(int item, BOOL* mayHover, BOOL* mayPress);

  // The column under the client point (-1: none) and the divider band it lies in (-1: none;
  // a band belongs to the column left of the divider).
  void HitTest(CPoint point, int* item, int* divider) const;

  void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
  void DrawContent(CDC* dc, const CRect& rect) override;
  void OnMouseLeave() override;
  // The fill and colour scheme, the three-state background with its nine-part settings (reset
  // first), the text colours, "image" and "item_height" (kept when absent).
  void LoadAttributes(FCAttrNode* node) override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  int GetHotItem() const { return m_nHotItem; }
  int GetPressedItem() const { return m_nPressedItem; }
  int GetItemHeight() const { return m_nItemHeight; }

 private:
  // The column a mouse message's point selects for the look: -1 on a divider band.
  int ItemForLook(LPARAM lParam) const;
  void SetLookItem(int* stored, int item);

  int m_nHotItem = -1;
  int m_nPressedItem = -1;
  int m_nItemHeight = -1;
};
