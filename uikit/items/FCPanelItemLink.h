#pragma once
// FCPanelItemLink (element "link"): a string item with the looks of a hyperlink: underlined,
// green (0x008000), fitted to its text and with the hand cursor. The skin's attributes, read
// after these defaults, override them; the item is drawn and laid out as the string item is.
// Its "event" usually opens a page: event="url:https://..." (opened on the button's release).
//
//   <link x="16" y="96" width="120" height="16" text="查看隔离区" event="open_quarantine"/>
#include "FCPanelItemText.h"

class FCPanelItemLink : public FCPanelItemText {
 public:
  static constexpr const wchar_t* kElementName = L"link";
  static const COLORREF kLinkColor = RGB(0, 128, 0);

  explicit FCPanelItemLink(CWnd* host);
  ~FCPanelItemLink() override;

  // The string item's reset, then the link defaults.
  void ResetAttributes() override;
  std::unique_ptr<FCPanelItemBase> Clone(CWnd* host, FCAttrNode* node) const override;
  // The string item's names.
  BOOL SetProperty(const _bstr_t& name, const VARIANT& value) override;
  BOOL GetProperty(const _bstr_t& name, VARIANT* value) override;

 private:
  // Underline, the link colour, auto_fit 1 and the hand cursor.
  void ApplyLinkDefaults();
  static FCPropertyMap& ClassProperties();
};
