#pragma once
// The owner-draw base of the toolkit's controls: a standard control (button, static, edit,
// header, list, ...) whose painting is taken over. FCOwnerDrawWndBaseT<T> joins the mix-in
// FCOwnerDrawWndBaseImpl to the MFC control class T; the control then
//   - paints its background and its content into a memory DC (FCMemDC) copied to the screen
//     once per WM_PAINT, and never erases its background separately;
//   - lets its parent panel paint what lies behind the transparent parts of its background
//     (FC_SKINUI_WM_PARENTDRAW, which the skinned panel windows answer from their last frame);
//   - learns when the mouse enters and leaves it (the tracking mix-in), and when it scrolls;
//   - shows a tooltip, built when the mouse enters and rebuilt whenever it enters again, and
//     when the control scrolls or is resized once the tooltip exists (until the mouse first
//     enters, no tip can show, so no window is built for it);
//   - reads its look from its skin element when FC_SKINUI_WM_RELOAD_ATTRIBUTE arrives (wParam:
//     the element's FCAttrNode), which the control factory sends right after creation and
//     again when a skin reload reuses the control.
//
// The look: "filltype" 1 a colour ("fillvalue", default white), 2 an image stretched over the
// client area (one of 32 bits per pixel blended by its alpha over the parent's background),
// any other value the parent's background alone; "color_scheme" (default 1) passes colours and
// images through the current colour scheme.
//
// A control derives from the template and overrides what it needs of the nine operations
// below (the defaults are the template's). A button, for example:
//   class FCButtonBase : public FCOwnerDrawWndBaseT<CButton>, public FCController_Cursor {
//     void LoadAttributes(FCAttrNode* node) override {
//       FCOwnerDrawWndBaseT<CButton>::LoadAttributes(node);  // fill and colour scheme
//       FCController_Cursor::LoadAttrib(node);
//     }
//     void DrawContent(CDC* dc, const CRect& rect) override {  // dc: the memory DC
//       FCDCState state(dc);
//       ...
//     }
//   };
// The template declares OnPaint(), OnSize() and LoadAttributes(node), which hide CWnd's
// handlers of those names in derived classes: a derived class's message map that needs
// CWnd::OnSize names it with its class.
#include <afxcmn.h>
#include <afxwin.h>

#include "FCAttrTree.h"
#include "FCColorScheme.h"
#include "FCController_Fill.h"
#include "FCMemDC.h"
#include "FCTrackWndBaseImpl.h"

class FCOwnerDrawWndBaseImpl : public FCTrackWndBaseImpl, public FCController_Fill, public FCController_ColorScheme {
 public:
  // The extra value of CreateTooltip that the template's defaults pass.
  enum { kAnyTools = -1 };

  // The owner-draw interface, after OnMouseEnter and OnMouseLeave: pure here, given defaults
  // by FCOwnerDrawWndBaseT.
  // Paints the control's content over its background; the rectangle is the client area.
  virtual void DrawContent(CDC* dc, const CRect& rect) = 0;
  // Adds the control's tools to its new tooltip control.
  virtual void AddTooltipTools(CToolTipCtrl* tooltip, CWnd* wnd, int extra) = 0;
  virtual void OnPaint() = 0;
  virtual void DrawBackground(CDC* dc, const CRect& rect) = 0;
  // The control scrolled (scroll bar, wheel, or a scroll key released).
  virtual void OnScroll() = 0;
  virtual void OnSize() = 0;
  virtual void LoadAttributes(FCAttrNode* node) = 0;

  // The owner-draw hook, after the tracking hook: WM_SIZE calls OnSize; WM_ERASEBKGND answers 1
  // (consumed); WM_MOUSEWHEEL calls OnScroll and posts WM_MOUSEMOVE at the wheel's point (client
  // coordinates, the wheel's wParam), so the hover state follows what scrolled under the
  // pointer; WM_HSCROLL, WM_VSCROLL and WM_KEYUP of Home, End, PageUp, PageDown, Up or Down
  // call OnScroll; WM_PAINT calls OnPaint and answers 0 (consumed); FC_SKINUI_WM_RELOAD_ATTRIBUTE
  // calls LoadAttributes with its node (none: nothing). Nonzero when consumed, with the
  // message's result in `result`.
  BOOL MessageHook(UINT message, WPARAM wParam, LPARAM lParam, CWnd* wnd, LRESULT* result);

  // Destroys the tooltip window and, for a live window, makes a new one (TTS_ALWAYSTIP, tips
  // up to 500 pixels wide, shown after 250 ms for 15 s) and calls AddTooltipTools.
  void CreateTooltip(CWnd* wnd, int extra);
  // CreateTooltip when the tooltip has a window: its tools follow a new layout, and a control
  // the mouse has not entered yet builds none (entering builds it).
  void RefreshTooltip(CWnd* wnd, int extra);
  // Hands a message to the tooltip, when it has a window.
  void RelayTooltipEvent(MSG* msg);

  // Makes the window read its attributes from the node (FC_SKINUI_WM_RELOAD_ATTRIBUTE, sent).
  static void SendReloadAttribute(CWnd* wnd, FCAttrNode* node);
  // Asks the window's parent to paint the background under the window into the DC
  // (FC_SKINUI_WM_PARENTDRAW: wParam the DC, lParam the window), when it has a parent.
  static void SendParentDraw(CWnd* wnd, CDC* dc);

 protected:
  FCOwnerDrawWndBaseImpl();
  ~FCOwnerDrawWndBaseImpl() = default;

  // The bodies of the template's defaults.
  // OnPaint: the update region kept (the client area when it cannot be read), then
  // DrawBackground and DrawContent on an FCMemDC of the client area over the paint DC (its
  // bitmap kept from paint to paint while the client size stays).
  void PaintWindow(CWnd* wnd);
  // DrawBackground: the fill, over the parent's background where it is not opaque.
  void DrawFillBackground(CWnd* wnd, CDC* dc, const RECT& rect);
  // LoadAttributes: the fill, then the colour scheme.
  void LoadFillAttributes(const FCAttrNode* node);

  CToolTipCtrl m_tooltip;
  DWORD m_dwTooltipStyle;
  // The update region of the paint in progress (of the last paint afterwards), in client
  // coordinates: what a control draws outside it is not seen.
  CRgn m_rgnUpdate;

 private:
  FCMemBitmap m_paintBitmap;  // PaintWindow's, kept while the client size stays
};

template <class T>
class FCOwnerDrawWndBaseT : public T, public FCOwnerDrawWndBaseImpl {
 public:
  // Every message reaches the tooltip first.
  BOOL PreTranslateMessage(MSG* pMsg) override {
    RelayTooltipEvent(pMsg);
    return T::PreTranslateMessage(pMsg);
  }

  void OnMouseEnter() override { CreateTooltip(this, kAnyTools); }
  // The standard control paints itself into the DC (WM_PAINT with the DC as wParam).
  void DrawContent(CDC* dc, const CRect&) override {
    this->DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(dc->GetSafeHdc()), 0);
  }
  void AddTooltipTools(CToolTipCtrl*, CWnd*, int) override {}
  void OnPaint() override { PaintWindow(this); }
  void DrawBackground(CDC* dc, const CRect& rect) override { DrawFillBackground(this, dc, rect); }
  void OnScroll() override { RefreshTooltip(this, kAnyTools); }
  void OnSize() override { RefreshTooltip(this, kAnyTools); }
  void LoadAttributes(FCAttrNode* node) override { LoadFillAttributes(node); }

  // The control has scrolled before OnScroll runs: WM_KEYUP, WM_HSCROLL, WM_VSCROLL and
  // WM_MOUSEWHEEL go to T's handling first and then to the hook with T's result. Every other
  // message goes to the hook first, and to T's handling when the hook did not consume it.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    LRESULT result = 0;
    if (IsScrollMessage(message)) {
      result = T::WindowProc(message, wParam, lParam);
      MessageHook(message, wParam, lParam, this, &result);
      return result;
    }
    if (MessageHook(message, wParam, lParam, this, &result)) return result;
    return T::WindowProc(message, wParam, lParam);
  }

 private:
  static bool IsScrollMessage(UINT message) {
    return message == WM_KEYUP || message == WM_HSCROLL || message == WM_VSCROLL || message == WM_MOUSEWHEEL;
  }
};
