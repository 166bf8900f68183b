/*
 * Paints a status row from a single on/off flag: the flag picks the icon and the state text, while
 * the window's enabled state picks the colour and whether the icon is greyed. SetGuardState
 * changes the flag and asks for a repaint; LoadAttributes supplies the images and strings that
 * DrawButton reads.
 */
#include "WndGuardItem.h"

#include <ImageDraw.h>

#include "ControlSupport.h"
#include "FCDCState.h"
#include "FCSkinPicture.h"

void CWndGuardItem::SetGuardState(BOOL on) {
  // Any nonzero value becomes TRUE first, so passing 2 after 1 counts as no change and does not
  // repaint.
  on = on ? TRUE : FALSE;
  if (on == m_bState) return;
  m_bState = on;
  // Before the window exists only the flag is stored; the first paint reads it.
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void CWndGuardItem::DrawButton(CDC* dc, CRect rect) {
  FCDCState state(dc);
  const BOOL enabled = IsWindowEnabled();
  const COLORREF colour = enabled ? kControlSlateText : kControlGreyText;

  const FCObjImage* normal = GetNormal().GetImage();
  // The normal image's width is used in both states, so the state text stays in place when the
  // guard changes.
  const int iconWidth = normal && normal->IsValidImage() ? normal->Width() : 0;
  const FCObjImage* icon = m_bState ? normal : GetHover().GetImage();
  if (icon && icon->IsValidImage()) {
    if (enabled) {
      AlphaDrawImage(*icon, dc->GetSafeHdc(), rect.left, rect.top, rect.left + iconWidth, rect.bottom, 100);
    } else {
      FCObjImage grey(*icon);
      FCSkinPicture::MakeGrey(&grey);
      AlphaDrawImage(grey, dc->GetSafeHdc(), rect.left, rect.top, rect.left + iconWidth, rect.bottom,
                     kDisabledOpacity);
    }
  }

  const CString& stateText = m_bState ? m_strOn : m_strOff;
  DrawSingleLine(dc, stateText, CRect(rect.left + iconWidth + kIconGap, rect.top, rect.right, rect.bottom), colour,
                 nullptr);
  DrawSingleLine(dc, m_strTitle, CRect(kTitleLeft, rect.top, rect.right, rect.bottom), colour, GetFont());
}

void CWndGuardItem::LoadAttributes(FCAttrNode* node) {
  if (!IsOwnThreadMessage()) return;
  FCButtonBase::LoadAttributes(node);
  FCController_3StateBK::LoadAttrib(node);
  ReadStringAttribute(node, kTitle, &m_strTitle);
  ReadStringAttribute(node, kOnText, &m_strOn);
  ReadStringAttribute(node, kOffText, &m_strOff);
}

LRESULT CWndGuardItem::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETCURSOR) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    return TRUE;
  }
  return FCButtonBase::WindowProc(message, wParam, lParam);
}
