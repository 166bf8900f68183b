/*
 * Creates a standard combo box from a skin element and paints the skin over the native drawing. A
 * maker registered at program start builds the object, loads its attributes and only then creates
 * the window, because one attribute supplies part of the style. Each WM_PAINT runs the native
 * painting first and the decorations after it.
 */
#include "FCCtrlCombobox.h"

#include "FCCtrlFactory.h"
#include "FCSkinPicture.h"

namespace {

CWnd* MakeCombobox(FCAttrNode* node, const RECT& rect, CWnd* parent, int id) {
  std::unique_ptr<FCCtrlCombobox> combo(new FCCtrlCombobox);
  if (!combo->CreateFromNode(node, rect, parent, static_cast<UINT>(id)) || !combo->GetSafeHwnd()) return nullptr;
  // The caller takes ownership here; on the failing path above, the smart pointer deletes the
  // object.
  return combo.release();
}

const BOOL kRegistered = FCPanelItemWIN32Ctrl::CtrlFactory::RegisterType(FCCtrlCombobox::GetTypeName(), MakeCombobox);

}  // namespace

BOOL FCCtrlCombobox::CreateFromNode(FCAttrNode* node, const RECT& rect, CWnd* parent, UINT id) {
  if (node) {
    FCController_3StateBK::LoadAttrib(node);
    FCController_Border::LoadAttrib(node);
    FCController_ColorScheme::LoadAttrib(node);
    FCAttrAccessor(node).GetInt(kType, &m_nType);
  }
  return Create(static_cast<DWORD>(m_nType) | kBaseStyle | WS_CHILD, rect, parent, id);
}

CRect FCCtrlCombobox::GetButtonRect() const {
  CRect button;
  GetClientRect(&button);
  button.DeflateRect(2, 2);
  // A client 100 pixels wide with a 17 pixel scroll bar gives right 98 and left 81.
  button.left = button.right - ::GetSystemMetrics(SM_CXVSCROLL);
  return button;
}

LRESULT FCCtrlCombobox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = FCTrackWndBaseT<CComboBox>::WindowProc(message, wParam, lParam);
  if (message == WM_PAINT) DrawDecorations();
  return result;
}

void FCCtrlCombobox::DrawDecorations() {
  // The native WM_PAINT has already validated the update region, so a paint DC would clip
  // everything away; a client DC does not.
  CClientDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.Draw3dRect(&client, AdjustColor(GetColorLT()), AdjustColor(GetColorRB()));
  CRect ring = client;
  ring.DeflateRect(1, 1);
  CBrush white(RGB(0xFF, 0xFF, 0xFF));
  dc.FrameRect(&ring, &white);

  FCSkinPicture picture;
  if (!IsWindowEnabled()) {
    picture.Borrow(GetNormal());
    picture.MakeGrey();
  } else if (IsMouseTracked()) {
    picture.Borrow(GetDroppedState() ? GetPressed() : GetHover());
  } else {
    picture.Borrow(GetNormal());
  }
  picture.Recolour(*this);
  picture.DrawStretched(dc.GetSafeHdc(), GetButtonRect());
}
