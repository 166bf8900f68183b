#pragma once
// FCStaticEx (control type "staticex"): a static that shows a marked-up text (CSMLDoc's
// language) through a markup renderer of its own, over its fill (fill type 0 by default: the
// panel behind it shows through). It reads from its element, when FC_SKINUI_WM_RELOAD_ATTRIBUTE
// brings it, the fill and colour scheme, "text" (the markup, empty when absent), "linespace"
// (the renderer's line spacing in pixels, -1 when absent) and "tooltip". SetWindowText and
// GetWindowText work on the markup text, which the window repaints when it changes.
//
//   <win32_ctrl x="10" y="80" width="280" height="40" ctrl_name="staticex" ctrl_id="1201"
//               linespace="18" text="&lt;b&gt;2&lt;/b&gt; files checked"/>
#include <afxwin.h>

#include "FCController_Basic.h"
#include "FCDrawTextEx.h"
#include "FCOwnerDrawWndBase.h"

class FCStaticEx : public FCOwnerDrawWndBaseT<CStatic>, public FCController_Tooltip {
 public:
  static constexpr const wchar_t* kText = L"text";
  static constexpr const wchar_t* kLineSpace = L"linespace";
  // The id of the tooltip's one tool.
  static constexpr UINT kToolId = 100;
  // The window style the control factory creates it with.
  static constexpr DWORD kStyle = 0x54010000;  // WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP

  // "staticex"; raises _com_error (E_OUTOFMEMORY) when the string cannot be made.
  static _bstr_t GetTypeName();

  // Fill type 0.
  FCStaticEx();

  // The markup in the client area, in the window's font (WM_GETFONT) when it has one, on a
  // transparent background; nothing for an empty text.
  void DrawContent(CDC* dc, const CRect& rect) override;
  // One tool over the client area with the tooltip text, when there is one.
  void AddTooltipTools(CToolTipCtrl* tooltip, CWnd* wnd, int extra) override;
  // The fill and colour scheme, then "text", "linespace" and "tooltip".
  void LoadAttributes(FCAttrNode* node) override;
  // The window-text messages from the markup text; everything else as the owner-draw base.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  const _bstr_t& GetMarkupText() const { return m_text; }
  FCDrawTextEx& GetRenderer() { return m_renderer; }

 private:
  _bstr_t m_text;
  FCDrawTextEx m_renderer;
};
