/*
 * Adapts a standard button to the skin while leaving clicks, focus and the pushed state to the
 * system's button procedure. What an owner-drawn button does not keep for itself, the check state,
 * lives in m_nCheck and is served by WindowProc. State changes merely invalidate the window; the
 * drawing follows with the next paint.
 */
#include "FCButtonBase.h"

#include "FCControlText.h"
#include "FCCtrlFactory.h"

namespace {

// What a button of the skinned windows always is.
const DWORD kButtonStyle = WS_CHILD | WS_TABSTOP | BS_OWNERDRAW;
// The factory's style: visible, clipping its siblings, a tab stop.
const DWORD kFactoryStyle = WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP;

CWnd* MakeButton(FCAttrNode* node, const RECT& rect, CWnd* parent, int id) {
  return FCCreateSkinnedControl<FCButtonBase>(
      node, [&](FCButtonBase* button) { return button->Create(parent, rect, id, kFactoryStyle); });
}

const BOOL kRegistered = FCPanelItemWIN32Ctrl::CtrlFactory::RegisterType(FCButtonBase::GetTypeName(), MakeButton);

}  // namespace

BOOL FCButtonBase::Create(CWnd* parent, const RECT& rect, UINT id, DWORD style) {
  // BS_OWNERDRAW is a button type, not a flag: it replaces the type the style gives.
  return CButton::Create(L"", (style & ~BS_TYPEMASK) | kButtonStyle, rect, parent, id);
}

void FCButtonBase::PreSubclassWindow() {
  FCOwnerDrawWndBaseT<CButton>::PreSubclassWindow();
  // The old type bits are cleared first, since BS_OWNERDRAW is a value within BS_TYPEMASK and
  // would mix with them.
  ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW | WS_TABSTOP);
}

// GetState also reports other bits, such as focus, so the pushed bit is masked out and reduced to
// 0 or 1.
BOOL FCButtonBase::IsPushed() { return (GetState() & BST_PUSHED) != 0; }

void FCButtonBase::DrawItem(LPDRAWITEMSTRUCT drawItem) {
  CDC* dc = CDC::FromHandle(drawItem->hDC);
  if (dc) DrawButton(dc, CRect(drawItem->rcItem));
}

void FCButtonBase::OnMouseEnter() {
  CreateTooltip(this, kAnyTools);
  Invalidate(FALSE);
}

void FCButtonBase::OnMouseLeave() { Invalidate(FALSE); }

void FCButtonBase::AddTooltipTools(CToolTipCtrl* tooltip, CWnd* wnd, int) {
  FCAddClientAreaTool(tooltip, wnd, m_strTooltip);
}

void FCButtonBase::LoadAttributes(FCAttrNode* node) {
  m_strTooltip = FCReadTooltipText(node);
  FCOwnerDrawWndBaseT<CButton>::LoadAttributes(node);
  // The hand is set first as the default, so that LoadAttrib can override it and a reload without
  // "cursor" gets the hand back.
  SetCursor(kHandCursor);
  FCController_Cursor::LoadAttrib(node);
}

LRESULT FCButtonBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETCURSOR:
      if (GetCursor() == kHandCursor) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        // TRUE ends the processing of the message; passing it on would let the default handling
        // put the class cursor back.
        return TRUE;
      }
      break;
    case BM_GETCHECK:
      return m_nCheck;
    // Stores the value as sent and skips the button procedure, so whoever draws the button reads
    // exactly this number.
    case BM_SETCHECK:
      m_nCheck = static_cast<int>(wParam);
      Invalidate(FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      // Only marks the window dirty and lets the message go on. The button procedure then updates
      // the pushed state before the later WM_PAINT draws it.
      Invalidate(FALSE);
      break;
    default:
      break;
  }
  return FCOwnerDrawWndBaseT<CButton>::WindowProc(message, wParam, lParam);
}
