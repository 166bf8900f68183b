/*
 * Keeps a real child window in step with a panel item. Loading gets the control from the factory
 * at the item's rectangle, each layout moves it there again, and font and id changes are sent on
 * to it while its window exists. The item owns the control through m_pControl and deletes it on
 * destruction, unless the pointer was released first, which leaves the window alive for another
 * holder.
 */
#include "FCPanelItemWIN32Ctrl.h"

#include "FCCtrlFactory.h"
#include "FCGeometry.h"

namespace {

const BOOL kRegistered = GetPanelItemFactory()->RegisterCreator(FCPanelItemWIN32Ctrl::kElementName,
                                                                 FCCreatePanelItem<FCPanelItemWIN32Ctrl>);

}  // namespace

FCPanelItemWIN32Ctrl::FCPanelItemWIN32Ctrl(CWnd* host) : FCPanelItemBase(host), m_ctrlName(L""), m_nCtrlId(0) {
  FCPropertyMap& map = ClassProperties();
  if (map.IsEmpty()) {
    RegisterBaseProperties(&map);
    FCController_Font::RegisterProperties(&map, OffsetOf<FCController_Font>(this));
    FCRegisterFieldProperty<&FCPanelItemWIN32Ctrl::m_ctrlName>(&map, kCtrlName, 0);
    // The id goes through its setter so that a change reaches the live control; the type name
    // above is a plain field, and writing it leaves the control as it is.
    map.RegisterMemberProperty(kCtrlId, FCSetMethodThunk<&FCPanelItemWIN32Ctrl::SetCtrlId>, 0,
                               FCGetMethodThunk<&FCPanelItemWIN32Ctrl::GetCtrlId>, 0);
  }
}

FCPanelItemWIN32Ctrl::~FCPanelItemWIN32Ctrl() = default;

FCPropertyMap& FCPanelItemWIN32Ctrl::ClassProperties() {
  static FCPropertyMap map;
  return map;
}

void FCPanelItemWIN32Ctrl::LoadAttributes(FCAttrNode* node) {
  LoadBaseAttributes(node);
  m_ctrlName = L"";
  m_nCtrlId = 0;
  const FCAttrAccessor attributes(node);
  attributes.GetString(kCtrlName, &m_ctrlName);
  attributes.GetInt(kCtrlId, &m_nCtrlId);
  const CRect rect = ControlRect();
  m_pControl.reset(GetCtrlFactory()->CreateControl(node, rect, GetHostWnd(), m_ctrlName, m_nCtrlId));
  // A reused control still stands where the old skin put it.
  if (HasControlWindow()) {
    // GetWindowRect answers screen coordinates, while ControlRect is in client coordinates, so the
    // corners are mapped before comparing: screen (310, 250) under a parent whose client area
    // starts at (300, 200) becomes (10, 50). A control already in place is not moved or repainted.
    CRect current;
    const HWND control = m_pControl->GetSafeHwnd();
    ::GetWindowRect(control, &current);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(control), reinterpret_cast<POINT*>(&current), 2);
    if (current != rect) MoveControl(rect);
  }
  // Comes after the control is made, because SetFont can only send a font to an existing window.
  FCController_Font::LoadAttrib(node);
}

CRect FCPanelItemWIN32Ctrl::ControlRect() const {
  const CPoint origin = ItemToWindow(CPoint(0, 0));
  return CRect(RectFromXYWH(origin.x, origin.y, m_nWidth, m_nHeight));
}

void FCPanelItemWIN32Ctrl::MoveControl(const RECT& rect) {
  if (m_pControl) m_pControl->MoveWindow(&rect, TRUE);
}

void FCPanelItemWIN32Ctrl::Layout(int newParentWidth, int newParentHeight, int oldParentWidth,
                                  int oldParentHeight) {
  // The base layout goes first, since ControlRect reads the size it leaves in the item.
  FCPanelItemBase::Layout(newParentWidth, newParentHeight, oldParentWidth, oldParentHeight);
  RepositionControls();
}

void FCPanelItemWIN32Ctrl::RepositionControls() { MoveControl(ControlRect()); }

void FCPanelItemWIN32Ctrl::ResetAttributes() {
  FCPanelItemBase::ResetAttributes();
  UseDefaultFont();
  m_pControl.release();
  m_ctrlName = L"";
  m_nCtrlId = 0;
}

std::unique_ptr<FCPanelItemBase> FCPanelItemWIN32Ctrl::Clone(CWnd* host, FCAttrNode* node) const {
  std::unique_ptr<FCPanelItemWIN32Ctrl> clone(new FCPanelItemWIN32Ctrl(host));
  clone->CopyBaseAttributes(*this);
  clone->AttachTo(host);
  clone->m_ctrlName = m_ctrlName;
  clone->m_nCtrlId = m_nCtrlId;
  if (m_pControl)
    clone->m_pControl.reset(GetCtrlFactory()->CreateControl(node, clone->ControlRect(), host, m_ctrlName, m_nCtrlId));
  // Passes the stored font, not the one GetFont would ask the control for; done last so that the
  // clone's new control receives it as well.
  clone->SetFont(m_pFont);
  return clone;
}

void FCPanelItemWIN32Ctrl::ReleaseControls() { m_pControl.release(); }

void FCPanelItemWIN32Ctrl::DetachControls(FCDetachedControlList* controls) {
  // Ownership moves to the list together with the type name. m_pControl is null afterwards, so
  // destroying this item does not destroy the window.
  if (m_pControl) controls->push_back(FCDetachedControl{m_pControl.release(), m_ctrlName});
}

BOOL FCPanelItemWIN32Ctrl::SetProperty(const _bstr_t& name, const VARIANT& value) {
  return SetPropertyIn(ClassProperties(), name, value);
}

BOOL FCPanelItemWIN32Ctrl::GetProperty(const _bstr_t& name, VARIANT* value) {
  return GetPropertyIn(ClassProperties(), name, value);
}

void FCPanelItemWIN32Ctrl::SetFont(CFont* font) {
  FCController_Font::SetFont(font);
  if (HasControlWindow()) m_pControl->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), TRUE);
}

CFont* FCPanelItemWIN32Ctrl::GetFont() const {
  // A control answers null to WM_GETFONT while it uses the system font, and the stored font is
  // then returned. FromHandle may give a temporary MFC object, so callers must not keep the
  // pointer.
  if (HasControlWindow())
    if (HFONT font = reinterpret_cast<HFONT>(m_pControl->SendMessage(WM_GETFONT))) return CFont::FromHandle(font);
  return FCController_Font::GetFont();
}

void FCPanelItemWIN32Ctrl::SetCtrlId(int id) {
  m_nCtrlId = id;
  if (HasControlWindow()) m_pControl->SetDlgCtrlID(id);
}
