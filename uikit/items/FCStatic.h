#pragma once
// FCStatic (control type "static"): a static control painted through the owner-draw base that
// draws one text ("text") with the text controller's alignment, colour ("txt_color") and format
// ("txt_format"). Without fill attributes it shows the panel behind
// it (fill type 0). Its text is the skin's: WM_GETTEXT, WM_GETTEXTLENGTH and WM_SETTEXT serve
// it, so SetWindowText repaints it with the new text. "tooltip" gives it a tooltip text.
#include <afxwin.h>

#include "FCController_Text.h"
#include "FCOwnerDrawWndBase.h"

class FCStatic : public FCOwnerDrawWndBaseT<CStatic>, public FCController_Text {
 public:
  FCStatic();

  // "static".
  static _bstr_t GetTypeName() { return _bstr_t(L"static"); }

  // Takes effect when the tooltip is next made (the mouse entering, a scroll or a resize).
  void SetTooltipText(const CString& text) { m_strTooltip = text; }
  const CString& GetTooltipText() const { return m_strTooltip; }

  void DrawContent(CDC* dc, const CRect& rect) override;
  void AddTooltipTools(CToolTipCtrl* tooltip, CWnd* wnd, int extra) override;
  // "tooltip" (empty when absent), the fill and colour scheme, then the text attributes.
  void LoadAttributes(FCAttrNode* node) override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CString m_strTooltip;
};
