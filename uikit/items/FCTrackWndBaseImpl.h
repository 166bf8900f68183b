#pragma once
// FCTrackWndBaseImpl: the mix-in that tells a window when the mouse enters and leaves it.
// The window's WindowProc hands every message to TrackMouse before its own handling; the
// first mouse move inside the window asks the system for a WM_MOUSELEAVE (TrackMouseEvent)
// and calls OnMouseEnter, and that WM_MOUSELEAVE calls OnMouseLeave. While a leave
// notification is requested, IsMouseTracked answers nonzero: the owner-drawn controls take it
// as their hover state.
#include <afxwin.h>

class FCTrackWndBaseImpl {
 public:
  virtual void OnMouseEnter() {}
  virtual void OnMouseLeave() {}

  // The tracking hook: a WM_MOUSEMOVE at a point with both coordinates non-negative (a
  // captured mouse outside the window gives negative ones) while nothing is tracked starts
  // tracking and calls OnMouseEnter, whether or not the request succeeded; WM_MOUSELEAVE ends
  // it and calls OnMouseLeave. Never consumes a message (answers 0, `result` untouched).
  BOOL TrackMouse(UINT message, WPARAM wParam, LPARAM lParam, CWnd* wnd, LRESULT* result);

  BOOL IsMouseTracked() const { return m_bTracking; }

 protected:
  FCTrackWndBaseImpl() : m_bTracking(FALSE) {}
  ~FCTrackWndBaseImpl() = default;

  BOOL m_bTracking;
};
