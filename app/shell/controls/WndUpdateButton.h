#pragma once
// CWndUpdateButton (control type "update_btn"): a three-image button with an icon ("image") at
// its top-left corner and its own caption "btn_txt" centred in the rest of it, in the text's
// "txt_cr_normal".
#include "FCButton3Image.h"
#include "FCController_Image.h"

class CWndUpdateButton : public FCButton3Image, public FCController_Image {
 public:
  static constexpr const wchar_t* kButtonText = L"btn_txt";

  CWndUpdateButton() = default;

  // "update_btn".
  static _bstr_t GetTypeName() { return _bstr_t(L"update_btn"); }

  const CString& GetButtonText() const { return m_strButtonText; }

  void DrawButton(CDC* dc, CRect rect) override;
  // The three-image button's attributes, "image", then "btn_txt" (from this thread only).
  void LoadAttributes(FCAttrNode* node) override;

 private:
  CString m_strButtonText;
};
