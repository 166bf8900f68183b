/*
 * Gives check boxes and radio buttons their behaviour back after owner drawing has taken it from
 * the system. A click returns to the button as a reflected WM_COMMAND, where a check box flips its
 * own state and a radio button sets the state of its whole group through BM_SETCHECK. Both share
 * one drawing routine: box, then mark, then text.
 */
#include "FCButtonCheck.h"

#include "FCControlText.h"
#include "FCCtrlFactory.h"
#include "FCSkinPicture.h"
#include "FCWindowTextMessages.h"

namespace {

// The factory's styles: visible, clipping siblings, a tab stop, BS_NOTIFY and the check or
// radio type (which creation turns into BS_OWNERDRAW).
const DWORD kCheckStyle = WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | BS_NOTIFY | BS_AUTOCHECKBOX;
const DWORD kRadioStyle = WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | BS_NOTIFY | BS_AUTORADIOBUTTON;

template <class Button>
CWnd* MakeButton(FCAttrNode* node, const RECT& rect, CWnd* parent, int id, DWORD style) {
  // The pointer owns the button until setup is complete, so a failed creation deletes it; release
  // then hands it to the caller.
  std::unique_ptr<Button> button(new Button);
  if (!button->Create(parent, rect, id, style) || !button->GetSafeHwnd()) return nullptr;
  button->InitFromNode(node);
  return button.release();
}

CWnd* MakeCheck(FCAttrNode* node, const RECT& rect, CWnd* parent, int id) {
  return MakeButton<FCButtonCheck>(node, rect, parent, id, kCheckStyle);
}
CWnd* MakeRadio(FCAttrNode* node, const RECT& rect, CWnd* parent, int id) {
  return MakeButton<FCButtonRadio>(node, rect, parent, id, kRadioStyle);
}

const BOOL kRegistered = FCPanelItemWIN32Ctrl::CtrlFactory::RegisterType(FCButtonCheck::GetTypeName(), MakeCheck) &&
                         FCPanelItemWIN32Ctrl::CtrlFactory::RegisterType(FCButtonRadio::GetTypeName(), MakeRadio);

// A radio button is recognised by its answer to WM_GETDLGCODE, because its style bits say only
// BS_OWNERDRAW.
BOOL AnswersRadio(HWND window) { return (::SendMessageW(window, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0; }
BOOL StartsGroup(HWND window) { return (::GetWindowLongW(window, GWL_STYLE) & WS_GROUP) != 0; }

// The colour scheme of the box and the mark, which keep their colours: only the text follows
// the current scheme.
const FCController_ColorScheme& Unrecoloured() {
  // Built once on first use and then shared by every button.
  static const FCController_ColorScheme scheme = [] {
    FCController_ColorScheme off;
    off.SetColorScheme(0);
    return off;
  }();
  return scheme;
}

// The vertical offset that centres `extent` in `height` (truncated toward zero).
int Centred(int height, int extent) { return (height - extent) / 2; }

}  // namespace

// --- FCButtonCheck ----------------------------------------------------------------------------

void FCButtonCheck::InitFromNode(FCAttrNode* node) {
  SendReloadAttribute(this, node);
  // The reload message goes out even for a null node; only the direct reads below need one.
  if (!node) return;
  FCController_3StateBK::LoadAttrib(node);
  FCController_3StateText::LoadAttrib(node);
  FCController_Image::LoadAttrib(node);
}

void FCButtonCheck::DrawDisabledImages(FCObjImage* mark, FCObjImage* box, COLORREF* textColor, BOOL*) {
  FCSkinPicture::MakeGrey(mark);
  FCSkinPicture::MakeGrey(box);
  *textColor = kDisabledTextColor;
}

void FCButtonCheck::DrawButton(CDC* dc, CRect rect) {
  COLORREF textColor = GetColorNormal();
  BOOL drawText = TRUE;
  FCSkinPicture box, mark;
  mark.Borrow(GetImageRef());
  // The order is a priority: disabled beats pushed, and pushed beats hover. The text colour starts
  // as the normal one, so the final branch has only the box to choose.
  if (!IsWindowEnabled()) {
    box.Borrow(GetNormal());
    DrawDisabledImages(mark.GetImage(), box.GetImage(), &textColor, &drawText);
  } else if (IsPushed()) {
    box.Borrow(GetPressed());
    textColor = GetColorClick();
  } else if (IsMouseTracked()) {
    box.Borrow(GetHover());
    textColor = GetColorHover();
  } else {
    box.Borrow(GetNormal());
  }

  const HDC hdc = dc->GetSafeHdc();
  // Stays 0 when the skin gives no box, and the text then starts just kTextGap from the left edge.
  int boxWidth = 0;
  if (box.IsValid()) {
    const FCObjImage& image = *box.Peek();
    boxWidth = image.Width();
    // In a rectangle 20 high, an image 13 high starts (20 - 13) / 2 = 3 rows down. An image taller
    // than the rectangle gets a negative offset and sticks out at both ends.
    const int y = rect.top + Centred(rect.Height(), image.Height());
    box.Draw(hdc, CRect(rect.left, y, rect.left + image.Width(), y + image.Height()), Unrecoloured());
  }
  // The mark is drawn after the box and from the same left edge, so it lies on top of it. It needs
  // no box to appear.
  if (GetCheck() && mark.IsValid()) {
    const FCObjImage& image = *mark.Peek();
    const int y = rect.top + Centred(rect.Height(), image.Height());
    mark.Draw(hdc, CRect(rect.left, y, rect.left + image.Width(), y + image.Height()), Unrecoloured());
  }

  const _bstr_t& text = GetText();
  if (!drawText || !text.length()) return;
  CRect textRect = rect;
  textRect.left += boxWidth + kTextGap;
  FCDrawControlText(dc, text, static_cast<int>(text.length()), textRect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS,
                    AdjustColor(textColor), GetFont());
}

BOOL FCButtonCheck::IsClick(UINT message, WPARAM wParam) {
  // An owner-drawn button reports the second of two quick clicks as BN_DOUBLECLICKED. Without that
  // code, fast clicking would lose every other toggle.
  return message == WM_COMMAND && (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == BN_DOUBLECLICKED);
}

BOOL FCButtonCheck::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Only the low bit counts: 0 becomes 1, 1 becomes 0, and an indeterminate 2 becomes 1. MFC
  // reflects the command to the child before routing it to the parent's handlers, so those already
  // read the new state.
  if (IsClick(message, wParam)) SetCheck((GetCheck() & 1) ? 0 : 1);
  // Other reflected messages must go on as well: CButton turns WM_DRAWITEM into the DrawItem call
  // that paints the button.
  return CButton::OnChildNotify(message, wParam, lParam, result);
}

LRESULT FCButtonCheck::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (FCServeWindowText(this, &m_text, message, wParam, lParam, &result)) return result;
  return FCButtonBase::WindowProc(message, wParam, lParam);
}

// --- FCButtonRadio ----------------------------------------------------------------------------

void FCButtonRadio::InitFromNode(FCAttrNode* node) {
  FCButtonCheck::InitFromNode(node);
  int group = 0;
  // A missing attribute leaves group at 0, and the style is then left alone.
  if (node) FCAttrAccessor(node).GetInt(kGroup, &group);
  if (group) ModifyStyle(0, WS_GROUP);
}

BOOL FCButtonRadio::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Sets rather than toggles, so clicking a radio button that is already checked keeps it checked.
  if (IsClick(message, wParam)) CheckInGroup();
  return CButton::OnChildNotify(message, wParam, lParam, result);
}

// Finds the group among the siblings in z-order, not by position on screen. Take A, B, C, D, with
// WS_GROUP on A and D, and a click on C: the first loop walks back over B to A, the second
// unchecks A and B, checks C and stops before D.
void FCButtonRadio::CheckInGroup() {
  HWND first = m_hWnd;
  while (!StartsGroup(first)) {
    const HWND previous = ::GetWindow(first, GW_HWNDPREV);
    // A sibling that is no radio button also bounds the group, so a run of radio buttons works
    // without WS_GROUP on its first member.
    if (!previous || !AnswersRadio(previous)) break;
    first = previous;
  }
  for (HWND window = first; window;) {
    ::SendMessageW(window, BM_SETCHECK, window == m_hWnd ? BST_CHECKED : BST_UNCHECKED, 0);
    const HWND next = ::GetWindow(window, GW_HWNDNEXT);
    // The next window is tested before stepping onto it, so the start of the following group is
    // never unchecked.
    if (!next || StartsGroup(next) || !AnswersRadio(next)) break;
    window = next;
  }
}

LRESULT FCButtonRadio::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The button procedure sees an owner-drawn button and does not report a radio button. Adding the
  // flag lets CheckInGroup recognise its neighbours, and dialog navigation treat them as radio
  // buttons.
  if (message == WM_GETDLGCODE) return FCButtonBase::WindowProc(message, wParam, lParam) | DLGC_RADIOBUTTON;
  return FCButtonBase::WindowProc(message, wParam, lParam);
}
