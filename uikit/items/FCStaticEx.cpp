/*
 * Shows marked-up text by handing the markup string and the client rectangle to a renderer held by
 * the control. LoadAttributes and the window-text messages both write m_text, and painting reads
 * it afresh, so no separate parsed state is kept here. The control type is registered during
 * start-up.
 */
#include "FCStaticEx.h"

#include "FCCtrlFactory.h"
#include "FCDCState.h"
#include "FCWindowTextMessages.h"

namespace {

// Passed to the renderer when the element gives no line spacing.
const int kNoLineSpace = -1;

CWnd* MakeStaticEx(FCAttrNode* node, const RECT& rect, CWnd* parent, int id) {
  return FCCreateSkinnedControl<FCStaticEx>(
      node, [&](FCStaticEx* control) { return control->Create(L"", FCStaticEx::kStyle, rect, parent, id); });
}

const BOOL kRegistered = FCPanelItemWIN32Ctrl::CtrlFactory::RegisterType(FCStaticEx::GetTypeName(), MakeStaticEx);

}  // namespace

_bstr_t FCStaticEx::GetTypeName() { return _bstr_t(L"staticex"); }

FCStaticEx::FCStaticEx() : m_text(L"") { SetFillType(0); }

void FCStaticEx::DrawContent(CDC* dc, const CRect& rect) {
  FCDCState state(dc);
  if (!m_text.length()) return;
  if (CFont* font = GetFont()) dc->SelectObject(font);
  dc->SetBkMode(TRANSPARENT);
  m_renderer.Draw(dc->GetSafeHdc(), m_text, rect);
}

void FCStaticEx::AddTooltipTools(CToolTipCtrl* tooltip, CWnd* wnd, int) {
  const _bstr_t& text = GetTooltip();
  if (!text.length()) return;
  CRect client;
  // The tool covers the client area as it is at this call, so after a resize the tool has to be
  // added again.
  wnd->GetClientRect(&client);
  tooltip->AddTool(wnd, text, &client, kToolId);
}

void FCStaticEx::LoadAttributes(FCAttrNode* node) {
  FCOwnerDrawWndBaseT<CStatic>::LoadAttributes(node);
  const FCAttrAccessor attributes(node);
  // Cleared first, so that reloading from an element without this attribute does not keep the
  // previous markup.
  m_text = L"";
  attributes.GetString(kText, &m_text);
  int lineSpace = kNoLineSpace;
  attributes.GetInt(kLineSpace, &lineSpace);
  m_renderer.SetLineSpace(lineSpace);
  FCController_Tooltip::LoadAttrib(node);
}

LRESULT FCStaticEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // A served text message ends here; passing it on would make the system control use its own
  // caption in place of the markup.
  if (FCServeWindowText(this, &m_text, message, wParam, lParam, &result)) return result;
  return FCOwnerDrawWndBaseT<CStatic>::WindowProc(message, wParam, lParam);
}
