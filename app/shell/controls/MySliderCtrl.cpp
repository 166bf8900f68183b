#include "MySliderCtrl.h"

#include "ControlSupport.h"

CRect CMySliderCtrl::GetThumbPlace() {
  const FCObjImage* image = GetImage();
  if (!image || !image->IsValidImage()) return CRect();
  const int low = GetRangeMin(), high = GetRangeMax(), pos = GetPos();
  CRect channel;
  GetChannelRect(&channel);
  CRect client;
  GetClientRect(&client);
  // The channel's left and right run along the vertical bar. An empty range keeps the thumb at
  // the start.
  const int span = channel.right - channel.left - image->Height();
  const int offset =
      high > low ? static_cast<int>(static_cast<long long>(pos - low) * span / (high - low)) : 0;
  const int x = (client.Width() - image->Width()) / 2, y = channel.left + offset;
  return CRect(x, y, x + image->Width(), y + image->Height());
}

void CMySliderCtrl::DrawContent(CDC* dc, const CRect&) {
  const CRect thumb = GetThumbPlace();
  if (!thumb.IsRectEmpty()) DrawImageBlendedOrCopied(*GetImage(), dc->GetSafeHdc(), thumb);
}

void CMySliderCtrl::LoadAttributes(FCAttrNode* node) {
  if (!IsOwnThreadMessage()) return;
  FCOwnerDrawWndBaseT<CSliderCtrl>::LoadAttributes(node);
  FCController_Image::LoadAttrib(node);
}

BOOL CMySliderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_VSCROLL && reinterpret_cast<HWND>(lParam) == m_hWnd) Invalidate(TRUE);
  return FCOwnerDrawWndBaseT<CSliderCtrl>::OnChildNotify(message, wParam, lParam, pResult);
}
