/*
 * Paints a tab control itself, frame first and then tab by tab. Mouse moves and the leave
 * notification maintain m_nHotItem and request a repaint when it changes; DrawContent then
 * describes each tab in a DRAWITEMSTRUCT and DrawItem picks the picture and text colour from it.
 * The control type is registered during start-up.
 */
#include "FCTabCtrl3Image.h"

#include <windowsx.h>

#include "FCControlText.h"
#include "FCCtrlFactory.h"
#include "FCSkinPicture.h"

namespace {

const DWORD kFactoryStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

const BOOL kRegistered = FCPanelItemWIN32Ctrl::CtrlFactory::RegisterType(
    FCTabCtrl3Image::GetTypeName(), FCMakeStyledControl<FCTabCtrl3Image, kFactoryStyle>);

}  // namespace

FCTabCtrl3Image::FCTabCtrl3Image() { SetFillType(0); }

CFont* FCTabCtrl3Image::GetDrawFont(CRect*, CRect*, BOOL, BOOL) { return GetFont(); }

LRESULT FCTabCtrl3Image::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEMOVE) {
    TCHITTESTINFO hit = {{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0};
    // HitTest gives -1 away from the tabs, so moving onto the page area clears the hot tab as
    // well.
    const int item = HitTest(&hit);
    // Repainting only on a change avoids a full redraw for each mouse move within one tab.
    if (item != m_nHotItem) {
      m_nHotItem = item;
      Invalidate(FALSE);
    }
  }
  return FCOwnerDrawWndBaseT<CTabCtrl>::WindowProc(message, wParam, lParam);
}

void FCTabCtrl3Image::OnMouseLeave() {
  if (m_nHotItem == -1) return;
  m_nHotItem = -1;
  Invalidate(FALSE);
}

void FCTabCtrl3Image::DrawContent(CDC* dc, const CRect& rect) {
  CRect first;
  // GetItemRect fails when there are no tabs, and then no frame is drawn. The frame starts on the
  // tabs' last pixel row: with a first tab ending at 24 and a client bottom of 200, it starts at
  // 23 and is 177 high. The tabs are painted afterwards, over that shared row.
  if (GetItemRect(0, &first) && GetBorder())
    dc->Draw3dRect(rect.left, first.bottom - 1, rect.Width(), rect.bottom - (first.bottom - 1),
                   AdjustColor(GetColorLT()), AdjustColor(GetColorRB()));
  const int count = GetItemCount(), focus = GetCurFocus(), selected = GetCurSel();
  for (int index = 0; index < count; ++index) {
    UINT state = 0;
    if (index == focus) state |= ODS_FOCUS;
    if (index == selected) state |= ODS_SELECTED;
    CRect tab;
    GetItemRect(index, &tab);
    // Filled by hand in the form the system uses for owner-drawn tabs, so DrawItem can serve both
    // kinds of caller.
    DRAWITEMSTRUCT drawItem = {
        ODT_TAB, static_cast<UINT>(GetDlgCtrlID()), static_cast<UINT>(index), 0, state, m_hWnd, dc->GetSafeHdc(), tab,
        0};
    DrawItem(&drawItem);
  }
}

void FCTabCtrl3Image::DrawItem(LPDRAWITEMSTRUCT drawItem) {
  CDC* dc = CDC::FromHandle(drawItem->hDC);
  if (!dc) return;
  const int index = static_cast<int>(drawItem->itemID);
  const BOOL selected = (drawItem->itemState & ODS_SELECTED) != 0;
  CRect imageRect(drawItem->rcItem), textRect(drawItem->rcItem);
  // Must come before the picture is chosen: an override may change both rectangles, and nine-part
  // pictures are composed at the size of imageRect.
  CFont* font = GetDrawFont(&imageRect, &textRect, index == m_nHotItem, selected);

  FCSkinPicture picture;
  // Selection is tested before the hot item, so a selected tab under the mouse keeps its pressed
  // look.
  const COLORREF textColor = FCPickStateLook(*this, *this,
                                             selected              ? kPressed
                                             : index == m_nHotItem ? kHover
                                                                   : kNormal,
                                             imageRect.Size(), &picture);
  picture.Draw(dc->GetSafeHdc(), imageRect, *this);

  wchar_t text[kItemTextLength] = {};
  TCITEMW item = {};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = kItemTextLength;
  // The picture is already drawn, so a tab without text still shows its background. The buffer
  // holds 1023 characters and the terminator.
  if (!GetItem(index, &item) || !text[0]) return;
  FCDrawControlText(dc, text, -1, textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE, AdjustColor(textColor), font);
}

void FCTabCtrl3Image::LoadAttributes(FCAttrNode* node) {
  FCOwnerDrawWndBaseT<CTabCtrl>::LoadAttributes(node);
  // Clears settings from an earlier load, so that attributes missing from this element do not keep
  // old values.
  FCController_3StateBK9Part::Reset();
  FCController_Border::LoadAttrib(node);
  FCController_3StateBK9Part::LoadAttrib(node);
  FCController_3StateText::LoadAttrib(node);
}
