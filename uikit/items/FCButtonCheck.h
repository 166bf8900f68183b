#pragma once
// The check box and the radio button of the skinned windows, owner-drawn buttons that manage
// their check state themselves. Both draw a box ("three_state_bk": normal, hover and pressed;
// the check state does not change the box) at its own size at the left edge, vertically
// centred, the check mark ("image") over it while checked, and their text ("text") 5 pixels
// after the box on one line, cut with an ellipsis, in the state's colour ("txt_cr_normal",
// "txt_cr_hover", "txt_cr_click"). Pictures of 32 bits per pixel are blended by their alpha
// channel. Disabled, they show grey copies of the box and the mark and a light grey text.
//
// Their attributes are read once, right after creation (InitFromNode); a later
// FC_SKINUI_WM_RELOAD_ATTRIBUTE reaches only FCButtonBase's (tooltip, fill, cursor).
//
// FCButtonCheck (control type "button_check"): a click (BN_CLICKED or BN_DOUBLECLICKED,
// reflected from the parent) toggles the check state before the parent's own handler sees the
// notification, so the handler reads the new state. Its text is the skin's: WM_GETTEXT,
// WM_GETTEXTLENGTH and WM_SETTEXT serve it.
//
// FCButtonRadio (control type "button_radio"; "group" 1 starts a group, WS_GROUP): answers
// DLGC_RADIOBUTTON to WM_GETDLGCODE, and a click checks it and clears the other radio buttons
// of its group: the siblings before it back to the group's first window (the nearest one with
// WS_GROUP) and after it up to the next group, never going past a window that does not answer
// DLGC_RADIOBUTTON. Its window text is its own and not drawn: it always draws its skin text.
#include "FCButtonBase.h"
#include "FCController_Image.h"
#include "FCController_Text.h"

class FCButtonCheck : public FCButtonBase,
                      public FCController_3StateBK,
                      public FCController_3StateText,
                      public FCController_Image {
 public:
  static constexpr COLORREF kDisabledTextColor = RGB(0xC0, 0xC0, 0xC0);
  // Pixels between the box and the text.
  static constexpr int kTextGap = 5;

  // "button_check".
  static _bstr_t GetTypeName() { return _bstr_t(L"button_check"); }

  // Reads the element once after creation: FCButtonBase's attributes (through
  // FC_SKINUI_WM_RELOAD_ATTRIBUTE), then the box, the text attributes and the mark.
  void InitFromNode(FCAttrNode* node);

  // The disabled look, on copies of the mark and the box: both grey, and a light grey text.
  virtual void DrawDisabledImages(FCObjImage* mark, FCObjImage* box, COLORREF* textColor, BOOL* drawText);

  void DrawButton(CDC* dc, CRect rect) override;
  // A click toggles the check state, then the button's own handling.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  static BOOL IsClick(UINT message, WPARAM wParam);
};

// Draws as the check box; only its check state, its dialog code and its texts differ.
class FCButtonRadio : public FCButtonCheck {
 public:
  static constexpr const wchar_t* kGroup = L"group";

  // "button_radio".
  static _bstr_t GetTypeName() { return _bstr_t(L"button_radio"); }

  // The check box's reading, then "group" (nonzero adds WS_GROUP).
  void InitFromNode(FCAttrNode* node);

  // A click checks this button and clears the rest of its group, then the button's own
  // handling.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // WM_GETDLGCODE adds DLGC_RADIOBUTTON; everything else is FCButtonBase's (the window text
  // stays the window's).
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void CheckInGroup();
};
