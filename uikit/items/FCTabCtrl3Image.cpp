#include "FCTabCtrl3Image.h"

#include <windowsx.h>

#include "FCCtrlFactory.h"
#include "FCDCState.h"
#include "FCSkinPicture.h"

namespace {

const DWORD kFactoryStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

CWnd* MakeTab(FCAttrNode* node, const RECT& rect, CWnd* parent, int id) {
  return FCCreateSkinnedControl<FCTabCtrl3Image>(
      node, [&](FCTabCtrl3Image* control) { return control->Create(kFactoryStyle, rect, parent, id); });
}

const BOOL kRegistered = FCPanelItemWIN32Ctrl::CtrlFactory::RegisterType(FCTabCtrl3Image::GetTypeName(), MakeTab);

}  // namespace

FCTabCtrl3Image::FCTabCtrl3Image() { SetFillType(0); }

CFont* FCTabCtrl3Image::GetDrawFont(CRect*, CRect*, BOOL, BOOL) { return GetFont(); }

LRESULT FCTabCtrl3Image::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEMOVE) {
    TCHITTESTINFO hit = {{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0};
    const int item = HitTest(&hit);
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
    DRAWITEMSTRUCT drawItem = {ODT_TAB, static_cast<UINT>(GetDlgCtrlID()), static_cast<UINT>(index), 0, state,
                               m_hWnd, dc->GetSafeHdc(), tab, 0};
    DrawItem(&drawItem);
  }
}

void FCTabCtrl3Image::DrawItem(LPDRAWITEMSTRUCT drawItem) {
  CDC* dc = CDC::FromHandle(drawItem->hDC);
  if (!dc) return;
  const int index = static_cast<int>(drawItem->itemID);
  const BOOL selected = (drawItem->itemState & ODS_SELECTED) != 0;
  CRect imageRect(drawItem->rcItem), textRect(drawItem->rcItem);
  CFont* font = GetDrawFont(&imageRect, &textRect, index == m_nHotItem, selected);

  COLORREF textColor = GetColorNormal();
  FCSkinPicture picture;
  if (selected) {
    picture.FromState(*this, kPressed, imageRect.Size());
    textColor = GetColorClick();
  } else if (index == m_nHotItem) {
    picture.FromState(*this, kHover, imageRect.Size());
    textColor = GetColorHover();
  } else {
    picture.FromState(*this, kNormal, imageRect.Size());
  }
  picture.Recolour(*this);
  picture.Draw(dc->GetSafeHdc(), imageRect);

  wchar_t text[kItemTextLength] = {};
  TCITEMW item = {};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = kItemTextLength;
  if (!GetItem(index, &item) || !text[0]) return;
  FCDCState state(dc);
  dc->SetTextColor(AdjustColor(textColor));
  dc->SetBkMode(TRANSPARENT);
  if (font) dc->SelectObject(font);
  dc->DrawText(text, -1, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void FCTabCtrl3Image::LoadAttributes(FCAttrNode* node) {
  FCOwnerDrawWndBaseT<CTabCtrl>::LoadAttributes(node);
  FCController_3StateBK9Part::Reset();
  FCController_Border::LoadAttrib(node);
  FCController_3StateBK9Part::LoadAttrib(node);
  FCController_3StateText::LoadAttrib(node);
}
