#pragma once
// FCPanelItem3State (element "panel_3state"): a button-like picture. "three_state_bk" is one
// image of three equal strips (normal, hover, pressed); the item shows the strip of its state
// stretched over itself (alpha-blended at 32 bits per pixel) with its "text" centred on one
// line in the state's colour, in the DC's font (the window selects the skin's font):
//
//   <panel_3state x="16" y="16" width="96" height="28" three_state_bk="images/button3.bmp"
//                 text="立即扫描" txt_cr_normal="16777215" txt_cr_hover="16777215" txt_cr_click="15658734"
//                 event="scan" cursor="1"/>
//
// The state follows the routed mouse messages: the pointer over the item is hover, a left
// press while hovering is pressed until the button is released. The "tristate" property reads
// (pressed ? 2 : 0) | (hover ? 1 : 0) and sets both flags from bits 1 and 0.
#include "FCColorScheme.h"
#include "FCController_Image.h"
#include "FCController_Text.h"
#include "FCPanelItemBase.h"

class FCPanelItem3State : public FCPanelItemBase,
                          public FCController_3StateBK,
                          public FCController_3StateText,
                          public FCController_ColorScheme {
 public:
  static constexpr const wchar_t* kElementName = L"panel_3state";
  static constexpr const wchar_t* kTriState = L"tristate";
  enum { kHoverBit = 1, kPressedBit = 2 };
  static const UINT kTextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

  explicit FCPanelItem3State(CWnd* host);
  ~FCPanelItem3State() override;

  // The base attributes, the strip, the text group, "color_scheme".
  void LoadAttributes(FCAttrNode* node) override;
  // Nothing while hidden; else the state's strip over the item and the text centred on it.
  void Draw(CDC* dc) override;
  // The base, strip, text and colour-scheme resets; the hover and pressed flags stay.
  void ResetAttributes() override;
  std::unique_ptr<FCPanelItemBase> Clone(CWnd* host, FCAttrNode* node) const override;
  // WM_MOUSEMOVE sets or clears hover by the point, WM_LBUTTONDOWN while hovering presses,
  // WM_LBUTTONUP releases; each change sets `changed` and invalidates the item (a release
  // outside the item does not repaint it). Then the base handling.
  void OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam, CPoint point, BOOL* handled, BOOL* changed,
                      ItemEventQueue* events) override;
  // The base names, "three_state_bk", the text group, "color_scheme", "tristate".
  BOOL SetProperty(const _bstr_t& name, const VARIANT& value) override;
  BOOL GetProperty(const _bstr_t& name, VARIANT* value) override;

  int GetTriState() const { return (m_bPressed ? kPressedBit : 0) | (m_bHover ? kHoverBit : 0); }
  void SetTriState(int state);
  // The strip drawn now: normal without hover, pressed with hover and pressed, else hover.
  const FCImageRef& GetStateImage() const;
  COLORREF GetStateTextColor() const;

 private:
  static FCPropertyMap& ClassProperties();

  BYTE m_bHover;
  BYTE m_bPressed;
};
