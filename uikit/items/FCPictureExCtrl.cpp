/*
 * Hosts an image-list item in a child window: the skin element's attributes and the window's
 * client size go to the item, and painting is handed back to it. The namespace-scope initialiser
 * registers the control type at program start-up.
 */
#include "FCPictureExCtrl.h"

#include "FCCtrlFactory.h"

namespace {

const DWORD kFactoryStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

const BOOL kRegistered = FCPanelItemWIN32Ctrl::CtrlFactory::RegisterType(
    FCPictureExCtrl::GetTypeName(), FCMakeStyledControl<FCPictureExCtrl, kFactoryStyle>);

}  // namespace

FCPictureExCtrl::FCPictureExCtrl() : m_imageList(this) {}

BOOL FCPictureExCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(nullptr, L"", style, rect, parent, id);
}

void FCPictureExCtrl::DrawContent(CDC* dc, const CRect&) { m_imageList.Draw(dc); }

void FCPictureExCtrl::LoadAttributes(FCAttrNode* node) {
  m_imageList.LoadAttributes(node);
  // Set after the attributes are read, so a position in the element cannot shift the picture
  // inside the window.
  m_imageList.SetPos(CPoint(0, 0));
}

LRESULT FCPictureExCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The item has no parent to lay it out: its size is stored.
  if (message == WM_SIZE) m_imageList.FCController_Dimention::SetSize(CSize(LOWORD(lParam), HIWORD(lParam)));
  // Stopped before the base handles the message, while the window handle still exists.
  if (message == WM_DESTROY) m_imageList.StopTimer();
  return FCOwnerDrawWndBaseT<CWnd>::WindowProc(message, wParam, lParam);
}
