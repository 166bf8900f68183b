/*
 * Draws a single skin text over the fill that the owner-draw base paints. The text lives in the
 * text controller's m_text, which the attributes load, the window-text messages read and change,
 * and DrawContent paints. The control type is registered during start-up.
 */
#include "FCStatic.h"

#include "FCControlText.h"
#include "FCCtrlFactory.h"
#include "FCWindowTextMessages.h"
#include "FCDCState.h"

namespace {

const DWORD kFactoryStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP;

CWnd* MakeStatic(FCAttrNode* node, const RECT& rect, CWnd* parent, int id) {
  // The lambda only creates the window, with an empty caption; the element is passed alongside it
  // to the shared helper.
  return FCCreateSkinnedControl<FCStatic>(
      node, [&](FCStatic* control) { return control->Create(L"", kFactoryStyle, rect, parent, id); });
}

const BOOL kRegistered = FCPanelItemWIN32Ctrl::CtrlFactory::RegisterType(FCStatic::GetTypeName(), MakeStatic);

}  // namespace

FCStatic::FCStatic() { SetFillType(0); }

void FCStatic::DrawContent(CDC* dc, const CRect& rect) {
  FCDCState state(dc);
  if (!GetText().length()) return;
  dc->SetTextColor(AdjustColor(GetTextColor()));
  dc->SetBkMode(TRANSPARENT);
  // GetFont returns null for a window that was given no font; the DC then keeps the one it has.
  if (CFont* font = GetFont()) dc->SelectObject(font);
  FCController_Text::DrawText(dc, rect);
}

void FCStatic::AddTooltipTools(CToolTipCtrl* tooltip, CWnd* wnd, int) {
  FCAddClientAreaTool(tooltip, wnd, m_strTooltip);
}

void FCStatic::LoadAttributes(FCAttrNode* node) {
  m_strTooltip = FCReadTooltipText(node);
  FCOwnerDrawWndBaseT<CStatic>::LoadAttributes(node);
  FCController_Text::LoadAttrib(node);
}

LRESULT FCStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Handled before the base, so that the text messages reach m_text and not the caption stored by
  // the system control.
  if (FCServeWindowText(this, &m_text, message, wParam, lParam, &result)) return result;
  return FCOwnerDrawWndBaseT<CStatic>::WindowProc(message, wParam, lParam);
}
