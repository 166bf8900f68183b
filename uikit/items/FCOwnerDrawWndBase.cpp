/*
 * Turns a control's window messages into calls of its virtual operations, after feeding each one
 * to the mouse tracking. Painting runs from WM_PAINT through OnPaint to PaintWindow, which draws
 * background and content into a memory DC, the parent supplying what shows through. The tooltip is
 * destroyed and built again, not updated, so its tools match the current layout.
 */
#include "FCOwnerDrawWndBase.h"

#include <windowsx.h>

#include "FCMemDC.h"
#include "FCSkinUIManager.h"

namespace {

const int kTipWidth = 500;
const int kTipDelayMs = 250;
const int kTipShownMs = 15000;

const FCSkinUIMessages& Messages() { return GetSkinUIManager()->GetMessages(); }

bool IsScrollKey(WPARAM key) {
  return key == VK_HOME || key == VK_END || key == VK_NEXT || key == VK_PRIOR || key == VK_UP || key == VK_DOWN;
}

}  // namespace

FCOwnerDrawWndBaseImpl::FCOwnerDrawWndBaseImpl() : m_dwTooltipStyle(TTS_ALWAYSTIP) {
  // GetUpdateRgn and SetRectRgn write into a region that must already exist, so an empty one is
  // made here and reused by each paint.
  m_rgnUpdate.CreateRectRgn(0, 0, 0, 0);
}

BOOL FCOwnerDrawWndBaseImpl::MessageHook(UINT message, WPARAM wParam, LPARAM lParam, CWnd* wnd, LRESULT* result) {
  TrackMouse(message, wParam, lParam, wnd, result);
  switch (message) {
    case WM_SIZE:
      OnSize();
      return FALSE;
    case WM_ERASEBKGND:
      *result = 1;
      return TRUE;
    case WM_MOUSEWHEEL: {
      OnScroll();
      // Wheel coordinates are screen coordinates and can be negative on a monitor left of the
      // primary one. The signed macros keep that, and a client x of -5 survives MAKELPARAM as
      // 0xFFFB, read back as -5.
      CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      wnd->ScreenToClient(&point);
      wnd->PostMessage(WM_MOUSEMOVE, wParam, MAKELPARAM(point.x, point.y));
      return FALSE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      OnScroll();
      return FALSE;
    case WM_KEYUP:
      if (IsScrollKey(wParam)) OnScroll();
      return FALSE;
    case WM_PAINT:
      OnPaint();
      *result = 0;
      return TRUE;
    default:
      break;
  }
  // The id is a run-time value, so it cannot be a case label.
  if (message == Messages().FC_SKINUI_WM_RELOAD_ATTRIBUTE && wParam)
    LoadAttributes(reinterpret_cast<FCAttrNode*>(wParam));
  return FALSE;
}

void FCOwnerDrawWndBaseImpl::CreateTooltip(CWnd* wnd, int extra) {
  // The old window goes even when wnd is null or has no handle, so such a call leaves no tooltip.
  if (m_tooltip.GetSafeHwnd()) m_tooltip.DestroyWindow();
  if (!wnd || !wnd->GetSafeHwnd()) return;
  m_tooltip.Create(wnd, m_dwTooltipStyle);
  if (!m_tooltip.GetSafeHwnd()) return;
  m_tooltip.SetMaxTipWidth(kTipWidth);
  m_tooltip.SetDelayTime(TTDT_AUTOMATIC, kTipDelayMs);
  m_tooltip.SetDelayTime(TTDT_AUTOPOP, kTipShownMs);
  m_tooltip.Activate(TRUE);
  AddTooltipTools(&m_tooltip, wnd, extra);
}

void FCOwnerDrawWndBaseImpl::RefreshTooltip(CWnd* wnd, int extra) {
  if (m_tooltip.GetSafeHwnd()) CreateTooltip(wnd, extra);
}

void FCOwnerDrawWndBaseImpl::RelayTooltipEvent(MSG* msg) { m_tooltip.RelayEvent(msg); }

void FCOwnerDrawWndBaseImpl::SendReloadAttribute(CWnd* wnd, FCAttrNode* node) {
  if (wnd) wnd->SendMessage(Messages().FC_SKINUI_WM_RELOAD_ATTRIBUTE, reinterpret_cast<WPARAM>(node), 0);
}

void FCOwnerDrawWndBaseImpl::SendParentDraw(CWnd* wnd, CDC* dc) {
  CWnd* parent = wnd ? wnd->GetParent() : nullptr;
  if (parent)
    parent->SendMessage(Messages().FC_SKINUI_WM_PARENTDRAW, reinterpret_cast<WPARAM>(dc->GetSafeHdc()),
                        reinterpret_cast<LPARAM>(wnd->GetSafeHwnd()));
}

void FCOwnerDrawWndBaseImpl::PaintWindow(CWnd* wnd) {
  CRect client;
  wnd->GetClientRect(&client);
  // Must come before CPaintDC: its BeginPaint validates the window, after which the update region
  // would read as empty.
  if (wnd->GetUpdateRgn(&m_rgnUpdate, FALSE) == ERROR) m_rgnUpdate.SetRectRgn(&client);
  CPaintDC paint(wnd);
  FCMemDC memory(&paint, client, &m_paintBitmap);
  DrawBackground(&memory, client);
  DrawContent(&memory, client);
  memory.BlitBack();
}

void FCOwnerDrawWndBaseImpl::DrawFillBackground(CWnd* wnd, CDC* dc, const RECT& rect) {
  const FCObjImage* image = GetFillImage().GetImage();
  // A 24-bit picture hides everything behind it, so the parent is not asked; a 32-bit one, or a
  // picture that is not valid, needs the parent's background drawn first.
  const bool opaque = m_nFillType == kFillColour ||
                      (m_nFillType == kFillPicture && image->IsValidImage() && image->ColorBits() != 32);
  if (!opaque) SendParentDraw(wnd, dc);
  DrawFill(dc->GetSafeHdc(), rect, this);
}

void FCOwnerDrawWndBaseImpl::LoadFillAttributes(const FCAttrNode* node) {
  FCController_Fill::LoadAttrib(node);
  FCController_ColorScheme::LoadAttrib(node);
}
