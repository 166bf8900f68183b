/*
 * Lets the three-image base paint first, then draws the caption over it, using a bold font created
 * for that paint when the button is pushed or checked.
 */
#include "WndSettingButton.h"

#include "ControlSupport.h"
#include "FCDCState.h"

void CWndSettingButton::DrawButton(CDC* dc, CRect rect) {
  FCButton3Image::DrawButton(dc, rect);
  FCDCState state(dc);
  CFont bold;
  if (IsPushed() || GetCheck() != BST_UNCHECKED) CreateBoldWindowFont(this, &bold);
  rect.left += kTextIndent;
  DrawSingleLine(dc, m_strButtonText, rect, kControlSlateText, bold.GetSafeHandle() ? &bold : nullptr);
}

void CWndSettingButton::LoadAttributes(FCAttrNode* node) {
  if (!IsOwnThreadMessage()) return;
  FCButton3Image::LoadAttributes(node);
  ReadStringAttribute(node, kButtonText, &m_strButtonText);
}
