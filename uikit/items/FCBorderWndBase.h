#pragma once
// The bordered window: FCBorderWndBaseT<T> gives the control class T a one-pixel frame in two
// skin colours, "color_lt" on the top and left edges and "color_rb" on the bottom and right
// ones, drawn over its non-client frame while "border" is nonzero. The client area is never
// painted here, and a window without a non-client frame shows no border at all. The edit
// control stacks the owner-draw base on top: FCOwnerDrawWndBaseT<FCBorderWndBaseT<CEdit>>.
//
// The attributes arrive with FC_SKINUI_WM_RELOAD_ATTRIBUTE, which the border hook reads and
// passes on. A window attached with "border" already set (a derived class's preset) gets
// WS_EX_STATICEDGE, so that it has a frame to draw on; the control factory's windows are
// attached before their attributes arrive, so their frame is the one of their creation style.
#include <afxwin.h>

#include "FCController_Fill.h"

class FCBorderWndBaseImpl : public FCController_Border {
 public:
  // The border hook: WM_NCPAINT while "border" is set paints the frame (the standard frame
  // printed into a memory DC of the whole window, clipped to the non-client area, the two
  // colours over its outermost ring) and answers 0 (consumed); FC_SKINUI_WM_RELOAD_ATTRIBUTE
  // reads the border attributes of its node and is passed on. Nonzero when consumed.
  BOOL OnNcPaint(UINT message, WPARAM wParam, LPARAM lParam, CWnd* wnd, LRESULT* result);
  // The two-colour ring around the window rectangle (window coordinates) on the DC.
  void DrawBorder(CDC* dc, CWnd* wnd) const;

 protected:
  FCBorderWndBaseImpl() = default;
  ~FCBorderWndBaseImpl() = default;

  // The extended style of a window attached while "border" is set.
  void AddFrameForBorder(CWnd* wnd);
};

template <class T>
class FCBorderWndBaseT : public T, public FCBorderWndBaseImpl {
 public:
  void PreSubclassWindow() override {
    T::PreSubclassWindow();
    AddFrameForBorder(this);
  }

  // WM_PRINT of the non-client area while "border" is set: T's handling, then the border on
  // the DC of wParam. Every other message goes to the border hook first, and to T's handling
  // when the hook did not consume it.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PRINT && (lParam & PRF_NONCLIENT) && GetBorder()) {
      const LRESULT result = T::WindowProc(message, wParam, lParam);
      if (CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam))) DrawBorder(dc, this);
      return result;
    }
    LRESULT result = 0;
    if (OnNcPaint(message, wParam, lParam, this, &result)) return result;
    return T::WindowProc(message, wParam, lParam);
  }
};
