/*
 * Creates the skinned edit and changes it between one line and several. LoadAttributes compares
 * the wanted mode with the stored one, and only a difference leads to SwitchMode, which replaces
 * the window under the same C++ object. A window handle saved elsewhere is therefore stale after a
 * switch.
 */
#include "FCEditCtrl.h"

#include <vector>

#include "FCCtrlFactory.h"

namespace {

const DWORD kCommonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

CWnd* MakeEdit(FCAttrNode* node, const RECT& rect, CWnd* parent, int id) {
  return FCCreateSkinnedControl<FCEditCtrl>(
      node, [&](FCEditCtrl* edit) { return edit->Create(edit->GetCreationStyle(), rect, parent, id); });
}

const BOOL kRegistered = FCPanelItemWIN32Ctrl::CtrlFactory::RegisterType(FCEditCtrl::GetTypeName(), MakeEdit);

}  // namespace

DWORD FCEditCtrl::GetCreationStyle() const {
  return kCommonStyle | (m_bSingleLine ? kSingleLineStyles : kMultiLineStyles);
}

void FCEditCtrl::LoadAttributes(FCAttrNode* node) {
  FCOwnerDrawWndBaseT<FCBorderWndBaseT<CEdit>>::LoadAttributes(node);
  int singleLine = m_bSingleLine;
  FCAttrAccessor(node).GetInt(kSingleLine, &singleLine);
  // Reduced to TRUE or FALSE before comparing: a value of 5 matches a stored TRUE and causes no
  // new window.
  const BOOL wanted = singleLine ? TRUE : FALSE;
  if (wanted == m_bSingleLine) return;
  m_bSingleLine = wanted;
  SwitchMode();
}

void FCEditCtrl::SwitchMode() {
  const HWND old = m_hWnd;
  CWnd* parent = GetParent();
  // Before the window exists the stored mode is enough, since GetCreationStyle reads it at
  // creation.
  if (!old || !parent) return;
  const DWORD removed = m_bSingleLine ? kMultiLineStyles : kSingleLineStyles;
  const DWORD added = m_bSingleLine ? kSingleLineStyles : kMultiLineStyles;
  // Only the mode's own bits are exchanged; others, such as visible, disabled or border, carry
  // over.
  const DWORD style = (GetStyle() & ~removed) | added;
  const DWORD exStyle = GetExStyle();
  const int id = GetDlgCtrlID();
  const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(old, WM_GETFONT, 0, 0));
  // The edit's own text (the window's, not a skin text).
  std::vector<wchar_t> text(static_cast<size_t>(::GetWindowTextLengthW(old)) + 1, L'\0');
  ::GetWindowTextW(old, text.data(), static_cast<int>(text.size()));
  CRect rect;
  GetWindowRect(&rect);
  // CreateEx places a child in its parent's client coordinates, while GetWindowRect answers in
  // screen coordinates.
  parent->ScreenToClient(&rect);
  const HWND previous = ::GetWindow(old, GW_HWNDPREV);
  const bool focused = ::GetFocus() == old;

  // Everything to be carried over must be read above this point, because the old handle ends here.
  DestroyWindow();
  m_bTracking = FALSE;
  if (!CreateEx(exStyle, L"EDIT", text.data(), style, rect, parent, static_cast<UINT>(id))) return;
  // An edit does not own the font set on it, so the handle outlives the old window.
  if (font) ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  // Attaching may have given a bordered edit a frame of its own: the old frame is kept.
  ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(exStyle));
  ::SetWindowPos(m_hWnd, previous ? previous : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  if (focused) ::SetFocus(m_hWnd);
}
