#pragma once
// CMySliderCtrl (control type "slider"): a vertical track bar that paints only its thumb, the
// skin's "image", over the owner-draw base's fill, at the place of its position along the
// channel; the thumb follows the position as the bar scrolls.
#include "FCController_Image.h"
#include "FCOwnerDrawWndBase.h"

class CMySliderCtrl : public FCOwnerDrawWndBaseT<CSliderCtrl>, public FCController_Image {
 public:
  CMySliderCtrl() = default;

  // "slider".
  static _bstr_t GetTypeName() { return _bstr_t(L"slider"); }

  // The thumb's rectangle in the client area for the current range and position; empty without
  // a thumb image.
  CRect GetThumbPlace();

  void DrawContent(CDC* dc, const CRect& rect) override;
  // The base's attributes, then "image" (from this thread only).
  void LoadAttributes(FCAttrNode* node) override;

 protected:
  // Its own WM_VSCROLL, reflected: repainted, so that the thumb follows.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
