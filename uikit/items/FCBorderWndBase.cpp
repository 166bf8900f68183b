/*
 * Paints the frame off screen and copies it back in one go, so the standard frame never shows
 * without the coloured ring. All drawing uses window coordinates, with the origin at the window's
 * outer corner. The attribute message is only read here and still reaches the control.
 */
#include "FCBorderWndBase.h"

#include "FCMemDC.h"
#include "FCSkinUIManager.h"

namespace {

// PRF_CHECKVISIBLE | PRF_NONCLIENT: the standard frame, when the window is visible.
const LPARAM kPrintFrame = PRF_CHECKVISIBLE | PRF_NONCLIENT;

// The window's rectangle in its own coordinates (origin 0, 0).
CRect WindowArea(CWnd* wnd) {
  CRect screen;
  wnd->GetWindowRect(&screen);
  return CRect(0, 0, screen.Width(), screen.Height());
}

// The client area in window coordinates.
CRect ClientArea(CWnd* wnd) {
  CRect screen, client;
  wnd->GetWindowRect(&screen);
  wnd->GetClientRect(&client);
  wnd->ClientToScreen(&client);
  // Screen to window coordinates: with the window at (100, 50) and its client area at (103, 53),
  // the result starts at (3, 3).
  client.OffsetRect(-screen.left, -screen.top);
  return client;
}

}  // namespace

BOOL FCBorderWndBaseImpl::OnNcPaint(UINT message, WPARAM wParam, LPARAM, CWnd* wnd, LRESULT* result) {
  if (message == WM_NCPAINT && m_nBorder) {
    CWindowDC dc(wnd);
    const CRect client = ClientArea(wnd);
    // Keeps the copy back off the client area, although the memory DC spans the whole window.
    dc.ExcludeClipRect(&client);
    FCMemDC memory(&dc, WindowArea(wnd));
    wnd->SendMessage(WM_PRINT, reinterpret_cast<WPARAM>(memory.GetSafeHdc()), kPrintFrame);
    DrawBorder(&memory, wnd);
    memory.BlitBack();
    *result = 0;
    return TRUE;
  }
  if (message == GetSkinUIManager()->GetMessages().FC_SKINUI_WM_RELOAD_ATTRIBUTE && wParam)
    LoadAttrib(reinterpret_cast<const FCAttrNode*>(wParam));
  return FALSE;
}

void FCBorderWndBaseImpl::DrawBorder(CDC* dc, CWnd* wnd) const {
  const CRect window = WindowArea(wnd);
  dc->Draw3dRect(&window, m_crLT, m_crRB);
}

void FCBorderWndBaseImpl::AddFrameForBorder(CWnd* wnd) {
  // SWP_FRAMECHANGED makes the window recompute its non-client area; without it the new style
  // would not yet make room for a frame.
  if (m_nBorder) wnd->ModifyStyleEx(0, WS_EX_STATICEDGE, SWP_FRAMECHANGED);
}
