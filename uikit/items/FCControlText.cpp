/*
 * Draws a control's text without leaving its settings on the DC, reads an element's tooltip text,
 * and registers such a text with a tooltip control.
 */
#include "FCControlText.h"

#include "FCController_Basic.h"
#include "FCDCState.h"

namespace {

const UINT_PTR kClientAreaToolId = 100;

}  // namespace

void FCDrawControlText(CDC* dc, const wchar_t* text, int length, RECT rect, UINT format, COLORREF colour, CFont* font) {
  FCDCState state(dc);
  dc->SetTextColor(colour);
  dc->SetBkMode(TRANSPARENT);
  if (font) dc->SelectObject(font);
  dc->DrawText(text, length, &rect, format);
}

CString FCReadTooltipText(const FCAttrNode* node) {
  _bstr_t text(L"");
  if (node) FCAttrAccessor(node).GetString(FCController_Tooltip::kTooltip, &text);
  return CString(text.length() ? static_cast<const wchar_t*>(text) : L"");
}

void FCAddClientAreaTool(CToolTipCtrl* tooltip, CWnd* wnd, const CString& text) {
  if (text.IsEmpty()) return;
  CRect client;
  wnd->GetClientRect(&client);
  // The tool keeps the client rectangle as measured now; resizing the window later does not move
  // it.
  tooltip->AddTool(wnd, text, &client, kClientAreaToolId);
}
