#pragma once
// CWndLinkButton (control type "link_button"): a text link drawn as a button: the text
// controller's "text" on one line, underlined, in "txt_cr_normal" (grey while disabled); hover
// and press leave its colour as it is. The toolkit button gives it the hand cursor.
#include "FCButtonBase.h"
#include "FCController_Text.h"

class CWndLinkButton : public FCButtonBase, public FCController_3StateText {
 public:
  CWndLinkButton() = default;

  // "link_button".
  static _bstr_t GetTypeName() { return _bstr_t(L"link_button"); }

  void DrawButton(CDC* dc, CRect rect) override;
  // The button's attributes, then the text's (from this thread only).
  void LoadAttributes(FCAttrNode* node) override;
};
