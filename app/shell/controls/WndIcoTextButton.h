#pragma once
// CWndIcoTextButton (control type "ico_txt_btn"): an icon ("image", at the top-left corner at
// its own size) with the text controller's "text" on one line beside it in "txt_cr_normal".
// "can_click" 0 makes it a label the pointer passes over as an arrow; otherwise (the default)
// it is a button with the hand cursor.
#include "FCButtonBase.h"
#include "FCController_Image.h"
#include "FCController_Text.h"

class CWndIcoTextButton : public FCButtonBase, public FCController_Image, public FCController_3StateText {
 public:
  static constexpr const wchar_t* kCanClick = L"can_click";
  // The gap between the icon (or the left edge) and the text.
  static constexpr int kTextGap = 5;

  CWndIcoTextButton() = default;

  // "ico_txt_btn".
  static _bstr_t GetTypeName() { return _bstr_t(L"ico_txt_btn"); }

  int GetCanClick() const { return m_nCanClick; }

  void DrawButton(CDC* dc, CRect rect) override;
  // The button's attributes, "image", the text's and "can_click" (from this thread only).
  void LoadAttributes(FCAttrNode* node) override;
  // The arrow cursor when it cannot be clicked; everything else as the button.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  int m_nCanClick = 1;
};
