/*
 * Paints a progress bar by turning position and range into a pixel width and drawing the skin
 * picture at that width; the rest of the client area is left as the base painted it. The control
 * type is registered during start-up.
 */
#include "FCProgressCtrl.h"

#include "FCCtrlFactory.h"
#include "FCSkinPicture.h"

namespace {

const DWORD kFactoryStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

const BOOL kRegistered = FCPanelItemWIN32Ctrl::CtrlFactory::RegisterType(
    FCProgressCtrl::GetTypeName(), FCMakeStyledControl<FCProgressCtrl, kFactoryStyle>);

}  // namespace

int FCProgressCtrl::GetBarWidth(int width) const {
  int lower = 0, upper = 100;
  GetRange(lower, upper);
  if (upper - lower <= 0) return width;
  // The product is formed in double, so a large range cannot overflow int, and the cast drops the
  // fraction: range 20 to 120, position 45, width 210 gives 25 x 210 / 100 = 52.5, so 52 pixels.
  const double share = static_cast<double>(GetPos() - lower) * width / (upper - lower);
  return static_cast<int>(share);
}

void FCProgressCtrl::DrawContent(CDC* dc, const CRect& rect) {
  const CSize bar(GetBarWidth(rect.Width()), rect.Height());
  if (bar.cx <= 0 || !GetImage()->IsValidImage()) return;
  FCSkinPicture picture;
  picture.FromImage(*this, bar);
  picture.Draw(dc->GetSafeHdc(), CRect(rect.TopLeft(), bar), *this);
}

void FCProgressCtrl::LoadAttributes(FCAttrNode* node) {
  FCOwnerDrawWndBaseT<CProgressCtrl>::LoadAttributes(node);
  FCController_Image9Part::Reset();
  FCController_Image9Part::LoadAttrib(node);
  FCController_Text::LoadAttrib(node);
}

LRESULT FCProgressCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = FCOwnerDrawWndBaseT<CProgressCtrl>::WindowProc(message, wParam, lParam);
  // Done after the default handling; SWP_FRAMECHANGED makes the system recalculate the frame,
  // without which the old edge would stay.
  if (message == WM_CREATE) ModifyStyleEx(WS_EX_STATICEDGE, 0, SWP_FRAMECHANGED);
  return result;
}
