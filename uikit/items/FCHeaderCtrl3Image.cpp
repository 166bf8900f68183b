/*
 * Paints a header control's items in normal, hover and pressed looks and can impose a fixed
 * height. Mouse messages are turned into an item index by HitTest and stored as the hot or pressed
 * item, with a repaint when the index changes. DrawContent translates the two stored indices into
 * owner-draw states, and DrawItem paints one item from its state. The mouse messages still go to
 * the base class as well.
 */
#include "FCHeaderCtrl3Image.h"

#include <windowsx.h>

#include "FCControlText.h"
#include "FCCtrlFactory.h"
#include "FCSkinPicture.h"

namespace {

const DWORD kFactoryStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | HDS_BUTTONS | HDS_HOTTRACK;

const BOOL kRegistered = FCPanelItemWIN32Ctrl::CtrlFactory::RegisterType(
    FCHeaderCtrl3Image::GetTypeName(), FCMakeStyledControl<FCHeaderCtrl3Image, kFactoryStyle>);

// HDF_LEFT is 0 and cannot be tested as a bit, so left is what remains after the other two.
UINT AlignmentOf(int format) {
  if (format & HDF_CENTER) return DT_CENTER;
  if (format & HDF_RIGHT) return DT_RIGHT;
  return DT_LEFT;
}

}  // namespace

// The index is -1 when the mouse is over no item or in a divider band, so an override must accept
// it.
void FCHeaderCtrl3Image::QueryItemStates(int, BOOL* mayHover, BOOL* mayPress) {
  *mayHover = TRUE;
  *mayPress = TRUE;
}

// Each divider has a band on both sides. If the band were 4 pixels, an item from 100 to 200 would
// give its own index as divider at x 197 and the index before it at x 102. At the left edge of
// item 0 that is -1, meaning no divider.
void FCHeaderCtrl3Image::HitTest(CPoint point, int* item, int* divider) const {
  *item = *divider = -1;
  const int count = GetItemCount();
  for (int index = 0; index < count; ++index) {
    CRect rect;
    if (!GetItemRect(index, &rect) || !rect.PtInRect(point)) continue;
    *item = index;
    if (point.x >= rect.right - kDividerBand)
      *divider = index;
    else if (point.x < rect.left + kDividerBand)
      *divider = index - 1;
    return;
  }
  // The last divider's band also reaches past the last item, where no item is hit.
  CRect last;
  if (count > 0 && GetItemRect(count - 1, &last) &&
      CRect(last.right, last.top, last.right + kDividerBand, last.bottom).PtInRect(point))
    *divider = count - 1;
}

int FCHeaderCtrl3Image::ItemForLook(LPARAM lParam) const {
  int item = -1, divider = -1;
  HitTest(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), &item, &divider);
  // A divider band counts as no item, so neither hover nor pressed shows where a drag would resize
  // a column.
  return divider != -1 ? -1 : item;
}

void FCHeaderCtrl3Image::SetLookItem(int* stored, int item) {
  // Mouse moves within one item stop here and cause no repaint.
  if (*stored == item) return;
  *stored = item;
  Invalidate(FALSE);
}

LRESULT FCHeaderCtrl3Image::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  typedef FCOwnerDrawWndBaseT<CHeaderCtrl> Base;
  switch (message) {
    case WM_MOUSEMOVE: {
      const LRESULT result = Base::WindowProc(message, wParam, lParam);
      const int item = ItemForLook(lParam);
      BOOL mayHover = TRUE, mayPress = TRUE;
      QueryItemStates(item, &mayHover, &mayPress);
      SetLookItem(&m_nHotItem, mayHover ? item : -1);
      return result;
    }
    case WM_LBUTTONDOWN: {
      const int item = ItemForLook(lParam);
      BOOL mayHover = TRUE, mayPress = TRUE;
      QueryItemStates(item, &mayHover, &mayPress);
      SetLookItem(&m_nPressedItem, mayPress ? item : -1);
      return Base::WindowProc(message, wParam, lParam);
    }
    case WM_LBUTTONUP:
      // Cleared before the native control handles the release, so a parent notified of the click
      // finds no item pressed.
      SetLookItem(&m_nPressedItem, -1);
      return Base::WindowProc(message, wParam, lParam);
    case HDM_LAYOUT: {
      const LRESULT result = Base::WindowProc(message, wParam, lParam);
      auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
      // Applied after the native layout so that its height is overridden. With a height of 30 the
      // header becomes 30 pixels high and the area left for the parent's content starts at 30. A
      // height of 0 or less keeps the native layout.
      if (m_nItemHeight > 0 && layout && layout->pwpos && layout->prc) {
        layout->pwpos->cy = m_nItemHeight;
        layout->prc->top = m_nItemHeight;
      }
      return result;
    }
    default:
      return Base::WindowProc(message, wParam, lParam);
  }
}

void FCHeaderCtrl3Image::OnMouseLeave() { SetLookItem(&m_nHotItem, -1); }

void FCHeaderCtrl3Image::DrawContent(CDC* dc, const CRect&) {
  const int count = GetItemCount();
  for (int index = 0; index < count; ++index) {
    CRect rect;
    if (!GetItemRect(index, &rect) || rect.IsRectEmpty()) continue;
    UINT state = 0;
    // An item looks pressed only while the mouse is over it. With item 2 pressed and the mouse on
    // item 3, both look normal, as hover needs no pressed item; moving back to 2 shows it pressed
    // again.
    if (m_nPressedItem == index && m_nHotItem == m_nPressedItem)
      state = ODS_SELECTED;
    else if (m_nPressedItem == -1 && m_nHotItem == index)
      state = ODS_HOTLIGHT;
    DRAWITEMSTRUCT drawItem = {ODT_HEADER,
                               static_cast<UINT>(GetDlgCtrlID()),
                               static_cast<UINT>(index),
                               0,
                               state,
                               m_hWnd,
                               dc->GetSafeHdc(),
                               rect,
                               0};
    // Called directly with a structure filled here, so items need no owner-draw format flag.
    DrawItem(&drawItem);
  }
}

void FCHeaderCtrl3Image::DrawItem(LPDRAWITEMSTRUCT drawItem) {
  CDC* dc = CDC::FromHandle(drawItem->hDC);
  if (!dc) return;
  const CRect rect(drawItem->rcItem);
  const State look = (drawItem->itemState & ODS_SELECTED)   ? kPressed
                     : (drawItem->itemState & ODS_HOTLIGHT) ? kHover
                                                            : kNormal;
  FCSkinPicture picture;
  const COLORREF textColor = FCPickStateLook(*this, *this, look, rect.Size(), &picture);
  picture.Draw(dc->GetSafeHdc(), rect, *this);

  wchar_t text[kItemTextLength] = {};
  HDITEMW item = {};
  item.mask = HDI_TEXT | HDI_FORMAT;
  item.pszText = text;
  item.cchTextMax = kItemTextLength;
  // An item without text ends here, with its picture already drawn.
  if (!GetItem(static_cast<int>(drawItem->itemID), &item) || !text[0]) return;
  // The colour scheme is applied here because FCDrawControlText expects a finished colour.
  FCDrawControlText(dc, text, -1, rect, AlignmentOf(item.fmt) | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS,
                    AdjustColor(textColor), GetFont());
}

void FCHeaderCtrl3Image::LoadAttributes(FCAttrNode* node) {
  FCOwnerDrawWndBaseT<CHeaderCtrl>::LoadAttributes(node);
  FCController_3StateBK9Part::Reset();
  FCController_3StateBK9Part::LoadAttrib(node);
  FCController_3StateText::LoadAttrib(node);
  FCController_Image::LoadAttrib(node);
  // An element without this attribute leaves the present height in force.
  FCAttrAccessor(node).GetInt(kItemHeight, &m_nItemHeight);
}
