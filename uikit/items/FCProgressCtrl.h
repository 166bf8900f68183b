#pragma once
// FCProgressCtrl (control type "progress"): a progress bar painted through the owner-draw base.
// The track is the fill ("filltype", "fillvalue"; white by default); the bar is "image"
// stretched (or, with "img9part_..." settings, composed as nine parts) over the share of the
// width that the position covers in the range: (position - lower) x width / (upper - lower),
// or the whole width for an empty or inverted range. The bar has no sunken edge
// (WS_EX_STATICEDGE is taken away at creation). The text attributes are read but not drawn.
#include <afxcmn.h>

#include "FCController_Image.h"
#include "FCController_Text.h"
#include "FCOwnerDrawWndBase.h"

class FCProgressCtrl : public FCOwnerDrawWndBaseT<CProgressCtrl>,
                       public FCController_Image9Part,
                       public FCController_Text {
 public:
  // "progress".
  static _bstr_t GetTypeName() { return _bstr_t(L"progress"); }

  // The bar's width in a client area `width` pixels wide, at the control's position and range.
  int GetBarWidth(int width) const;

  void DrawContent(CDC* dc, const CRect& rect) override;
  void AddTooltipTools(CToolTipCtrl*, CWnd*, int) override {}
  // The fill and colour scheme, the bar image with its nine-part settings (reset first), then
  // the text attributes.
  void LoadAttributes(FCAttrNode* node) override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
