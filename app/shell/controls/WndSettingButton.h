#pragma once
// CWndSettingButton (control type "setting_button"): a three-image button of the settings
// window's side list with its own caption "btn_str", drawn 20 pixels in from the left in slate;
// bold while the button is pushed or checked (the page it stands for is shown).
#include "FCButton3Image.h"

class CWndSettingButton : public FCButton3Image {
 public:
  static constexpr const wchar_t* kButtonText = L"btn_str";
  // Where the caption begins, from the button's left edge.
  static constexpr int kTextIndent = 20;

  CWndSettingButton() = default;

  // "setting_button".
  static _bstr_t GetTypeName() { return _bstr_t(L"setting_button"); }

  const CString& GetButtonText() const { return m_strButtonText; }

  void DrawButton(CDC* dc, CRect rect) override;
  // The three-image button's attributes, then "btn_str" (from this thread only).
  void LoadAttributes(FCAttrNode* node) override;

 private:
  CString m_strButtonText;
};
