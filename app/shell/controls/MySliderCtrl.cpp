#include "MySliderCtrl.h"

#include <ImageDraw.h>

#include "ControlSupport.h"

CRect CMySliderCtrl::GetThumbPlace() {
  const FCObjImage* image = GetImage();
  if (!image || !image->IsValidImage()) return CRect();
  const int low = GetRangeMin(), high = GetRangeMax(), pos = GetPos();
  CRect channel;
  GetChannelRect(&channel);
  CRect client;
  GetClientRect(&client);
  // Windows gives a vertical bar's channel as if it lay horizontally (its left and right run
  // along the bar); some versions give it as it stands. The longer side runs along the bar.
  const bool lying = channel.Width() >= channel.Height();
  const int start = lying ? channel.left : channel.top, length = lying ? channel.Width() : channel.Height();
  // An empty range keeps the thumb at the start.
  const int span = length - image->Height();
  const long long along = static_cast<long long>(pos) - low, range = static_cast<long long>(high) - low;
  const int offset = range > 0 ? static_cast<int>(along * span / range) : 0;
  const int x = (client.Width() - image->Width()) / 2, y = start + offset;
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
