/*
 * Paints the base button, then the icon at the client area's origin, then the text to its right.
 * The can_click value read in LoadAttributes decides which cursor WindowProc sets.
 */
#include "WndIcoTextButton.h"

#include <ImageDraw.h>

#include "ControlSupport.h"
#include "FCDCState.h"

void CWndIcoTextButton::DrawButton(CDC* dc, CRect rect) {
  FCButtonBase::DrawButton(dc, rect);
  FCDCState state(dc);
  const FCObjImage* image = GetImage();
  // A 24 pixel wide icon puts the text at 5 + 24 = 29; without a valid icon it starts at 5.
  int textLeft = kTextGap;
  if (image && image->IsValidImage()) {
    DrawImageBlendedOrCopied(*image, dc->GetSafeHdc(), CRect(0, 0, image->Width(), image->Height()));
    textLeft += image->Width();
  }
  rect.left += textLeft;
  DrawSingleLine(dc, GetText(), rect, AdjustColor(GetColorNormal()), nullptr);
}

void CWndIcoTextButton::LoadAttributes(FCAttrNode* node) {
  if (!IsOwnThreadMessage()) return;
  FCButtonBase::LoadAttributes(node);
  FCController_Image::LoadAttrib(node);
  FCController_3StateText::LoadAttrib(node);
  node->GetAttrInt(kCanClick, &m_nCanClick);
}

LRESULT CWndIcoTextButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Returning before the base is called keeps it from setting its own cursor.
  if (message == WM_SETCURSOR && m_nCanClick == 0) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    return TRUE;
  }
  return FCButtonBase::WindowProc(message, wParam, lParam);
}
