/*
 * Draws the text as an underlined link, with the font created anew at each paint.
 */
#include "WndLinkButton.h"

#include "ControlSupport.h"
#include "FCDCState.h"

void CWndLinkButton::DrawButton(CDC* dc, CRect rect) {
  FCDCState state(dc);
  const COLORREF colour = IsWindowEnabled() ? AdjustColor(GetColorNormal()) : kControlGreyText;
  CFont underlined;
  CreateUnderlinedWindowFont(this, &underlined);
  // If the underlined font could not be created, null is passed and the text is still drawn.
  DrawSingleLine(dc, GetText(), rect, colour, underlined.GetSafeHandle() ? &underlined : nullptr,
                 static_cast<UINT>(GetHAlign()));
}

void CWndLinkButton::LoadAttributes(FCAttrNode* node) {
  if (!IsOwnThreadMessage()) return;
  FCButtonBase::LoadAttributes(node);
  FCController_3StateText::LoadAttrib(node);
}
