#pragma once
// FCTrackWndBaseImpl: the mix-in that tells a window when the mouse enters and leaves it.
// The window's WindowProc hands every message to TrackMouse before its own handling; the
// first mouse move inside the window asks the system for a WM_MOUSELEAVE (TrackMouseEvent)
// and calls OnMouseEnter, and that WM_MOUSELEAVE calls OnMouseLeave. While a leave
// notification is requested, IsMouseTracked answers nonzero: the owner-drawn controls take it
// as their hover state.
#include <afxwin.h>

#include <utility>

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

// A window class T (a control, a dialog) that learns when the mouse enters and leaves it and
// otherwise behaves as T: every message goes to the tracking hook (which consumes nothing),
// then to T's handling. Its constructor takes T's arguments.
template <class T>
class FCTrackWndBaseT : public T, public FCTrackWndBaseImpl {
 public:
  template <class... Args>
  explicit FCTrackWndBaseT(Args&&... args) : T(std::forward<Args>(args)...) {}

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    LRESULT result = 0;
    TrackMouse(message, wParam, lParam, this, &result);
    return T::WindowProc(message, wParam, lParam);
  }
};
