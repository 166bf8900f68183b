#pragma once
// FCButton3Image (control type "button_3image"): a button drawn from a three-state strip
// ("three_state_bk": normal, hover and pressed side by side; with "img9part_..." settings each
// state is composed as nine parts at the button's size) with its text ("text", "txt_h_align")
// on one line, vertically centred, in the state's colour ("txt_cr_normal", "txt_cr_hover",
// "txt_cr_click"). A checked button (BM_SETCHECK 1) looks pressed; a disabled one shows a grey
// copy of its normal strip and a light grey text, whatever the mouse does.
//
// The text is the skin's: WM_GETTEXT, WM_GETTEXTLENGTH and WM_SETTEXT serve it
// (FCServeWindowText), so SetWindowText changes what the button shows.
//
// FCButtonHyperlink (control type "button_hyperlink") is the same button under its own type.
#include "FCButtonBase.h"
#include "FCController_Image.h"
#include "FCController_Text.h"

class FCButton3Image : public FCButtonBase, public FCController_3StateBK9Part, public FCController_3StateText {
 public:
  // The colour of a disabled button's text.
  static constexpr COLORREF kDisabledTextColor = RGB(0xC0, 0xC0, 0xC0);

  // "button_3image".
  static _bstr_t GetTypeName() { return _bstr_t(L"button_3image"); }

  // The disabled look, on a copy of the normal strip: grey, and a light grey text. A derived
  // button may change the picture, the colour and whether the text is drawn.
  virtual void DrawDisabledImage(FCObjImage* image, COLORREF* textColor, BOOL* drawText);
  // The font of the text, and the rectangles of the picture and the text (both the button's
  // client area on entry) for the state; the window's font here.
  virtual CFont* GetDrawFont(CRect* imageRect, CRect* textRect, BOOL hover, BOOL pressed);

  void DrawButton(CDC* dc, CRect rect) override;
  // The button's attributes, then the three-state background with its nine-part settings
  // (reset first) and the text attributes.
  void LoadAttributes(FCAttrNode* node) override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class FCButtonHyperlink : public FCButton3Image {
 public:
  // "button_hyperlink".
  static _bstr_t GetTypeName() { return _bstr_t(L"button_hyperlink"); }
};
