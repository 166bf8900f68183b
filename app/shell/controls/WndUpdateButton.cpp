/*
 * Draws the three-image background, then the icon, then the caption in the width the icon leaves.
 */
#include "WndUpdateButton.h"

#include <ImageDraw.h>

#include "ControlSupport.h"
#include "FCDCState.h"

void CWndUpdateButton::DrawButton(CDC* dc, CRect rect) {
  FCButton3Image::DrawButton(dc, rect);
  FCDCState state(dc);
  const FCObjImage* image = FCController_Image::GetImage();
  int imageWidth = 0;
  if (image && image->IsValidImage()) {
    imageWidth = image->Width();
    AlphaDrawImage(*image, dc->GetSafeHdc(), 0, 0, image->Width(), image->Height(), 100);
  }
  // A 24 pixel wide icon centres the caption between x = 24 and the right edge; without a valid
  // icon it starts from 0.
  rect.left = imageWidth;
  DrawSingleLine(dc, m_strButtonText, rect, AdjustColor(GetColorNormal()), GetFont(), DT_CENTER);
}

void CWndUpdateButton::LoadAttributes(FCAttrNode* node) {
  if (!IsOwnThreadMessage()) return;
  FCButton3Image::LoadAttributes(node);
  FCController_Image::LoadAttrib(node);
  ReadStringAttribute(node, kButtonText, &m_strButtonText);
}
