/*
 * Turns raw mouse messages into one enter and one leave call per visit, using m_bTracking to
 * remember an outstanding leave request.
 */
#include "FCTrackWndBaseImpl.h"

#include <windowsx.h>

BOOL FCTrackWndBaseImpl::TrackMouse(UINT message, WPARAM, LPARAM lParam, CWnd* wnd, LRESULT*) {
  if (message == WM_MOUSEMOVE && !m_bTracking && GET_X_LPARAM(lParam) >= 0 && GET_Y_LPARAM(lParam) >= 0) {
    TRACKMOUSEEVENT request = {sizeof request, TME_LEAVE, AfxGetSafeHwnd(wnd), 0};
    m_bTracking = ::TrackMouseEvent(&request);
    OnMouseEnter();
  } else if (message == WM_MOUSELEAVE) {
    // The system drops the request once it has posted this message, so the flag is cleared to let
    // the next move ask again.
    m_bTracking = FALSE;
    OnMouseLeave();
  }
  return FALSE;
}
