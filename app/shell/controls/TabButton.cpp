/*
 * While the base paints, m_bDrawing makes WindowProc strip BST_PUSHED from any BM_GETSTATE answer,
 * so a tab that is held down but not checked is not drawn as pressed.
 */
#include "TabButton.h"

#include "ControlSupport.h"

void CTabButton::DrawButton(CDC* dc, CRect rect) {
  m_bDrawing = TRUE;
  FCButton3Image::DrawButton(dc, rect);
  m_bDrawing = FALSE;
}

void CTabButton::LoadAttributes(FCAttrNode* node) {
  if (IsOwnThreadMessage()) FCButton3Image::LoadAttributes(node);
}

LRESULT CTabButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = FCButton3Image::WindowProc(message, wParam, lParam);
  if (message == BM_GETSTATE && m_bDrawing) result &= ~static_cast<LRESULT>(BST_PUSHED);
  return result;
}
