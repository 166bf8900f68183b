/*
 * Keeps a hover and a pressed flag, changes them from routed mouse messages or the "tristate"
 * property, and picks the image and text colour from them at each draw. The mouse handler updates
 * the flags first and then passes the message to the base class, which deals with cursor and
 * events. Properties go through one table shared by all items of the class.
 */
#include "FCPanelItem3State.h"

#include "FCDCState.h"
#include "FCGeometry.h"
#include "FCLeafItemSupport.h"

namespace {

const BOOL kRegistered =
    GetPanelItemFactory()->RegisterCreator(FCPanelItem3State::kElementName, FCCreatePanelItem<FCPanelItem3State>);

}  // namespace

FCPanelItem3State::FCPanelItem3State(CWnd* host) : FCPanelItemBase(host), m_bHover(0), m_bPressed(0) {
  FCPropertyMap& map = ClassProperties();
  // The first item fills the table for the whole process. Offsets taken from this object fit later
  // ones because the class layout is the same. The base names are registered again here, since
  // lookups use this table and not the base one.
  if (map.IsEmpty()) {
    RegisterBaseProperties(&map);
    FCController_3StateBK::RegisterProperties(&map, OffsetOf<FCController_3StateBK>(this));
    FCController_3StateText::RegisterProperties(&map, OffsetOf<FCController_3StateText>(this));
    FCController_ColorScheme::RegisterProperties(&map, OffsetOf<FCController_ColorScheme>(this));
    typedef FCPanelItem3State Self;
    FCRegisterMethodProperty<&Self::GetTriState, &Self::SetTriState>(&map, kTriState, OffsetOf<Self>(this));
  }
}

FCPanelItem3State::~FCPanelItem3State() = default;

FCPropertyMap& FCPanelItem3State::ClassProperties() {
  static FCPropertyMap map;
  return map;
}

BOOL FCPanelItem3State::SetProperty(const _bstr_t& name, const VARIANT& value) {
  return SetPropertyIn(ClassProperties(), name, value);
}

BOOL FCPanelItem3State::GetProperty(const _bstr_t& name, VARIANT* value) {
  return GetPropertyIn(ClassProperties(), name, value);
}

void FCPanelItem3State::LoadAttributes(FCAttrNode* node) {
  LoadBaseAttributes(node);
  FCController_3StateBK::LoadAttrib(node);
  FCController_3StateText::LoadAttrib(node);
  FCController_ColorScheme::LoadAttrib(node);
}

void FCPanelItem3State::ResetAttributes() {
  FCPanelItemBase::ResetAttributes();
  FCController_3StateBK::Reset();
  FCController_3StateText::Reset();
  FCController_ColorScheme::Reset();
}

std::unique_ptr<FCPanelItemBase> FCPanelItem3State::Clone(CWnd* host, FCAttrNode*) const {
  std::unique_ptr<FCPanelItem3State> clone(new FCPanelItem3State(host));
  clone->CopyBaseAttributes(*this);
  // Whole-item assignment is deleted in the base class, so each controller part is copied on its
  // own.
  static_cast<FCController_3StateBK&>(*clone) = *this;
  static_cast<FCController_3StateText&>(*clone) = *this;
  static_cast<FCController_ColorScheme&>(*clone) = *this;
  clone->m_bHover = m_bHover;
  clone->m_bPressed = m_bPressed;
  clone->AttachTo(host);
  return clone;
}

// Stores the flags without repainting. Other bits are ignored: 5 gives hover alone, and 2 gives
// pressed without hover, which still draws the normal look.
void FCPanelItem3State::SetTriState(int state) {
  m_bHover = (state & kHoverBit) ? 1 : 0;
  m_bPressed = (state & kPressedBit) ? 1 : 0;
}

void FCPanelItem3State::OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam, CPoint point, BOOL* handled,
                                       BOOL* changed, ItemEventQueue* events) {
  switch (message) {
    case WM_MOUSEMOVE: {
      const BOOL inside = HitTest(point);
      // Hover is tracked even when another item has already handled the message, so a stale
      // highlight is cleared. HitTest may return any nonzero value, hence the reduction to 0 or 1
      // before comparing.
      if (m_bHover != (inside ? 1 : 0)) {
        m_bHover = inside ? 1 : 0;
        *changed = TRUE;
        Invalidate();
      }
      break;
    }
    case WM_LBUTTONDOWN:
      // The press relies on the hover flag left by an earlier move; the point is not tested here.
      if (m_bHover && !m_bPressed) {
        m_bPressed = 1;
        *changed = TRUE;
        Invalidate();
      }
      break;
    case WM_LBUTTONUP:
      if (m_bPressed) {
        m_bPressed = 0;
        *changed = TRUE;
        // Pressing and dragging out leaves pressed set but hover clear, so the normal look is
        // already on screen and a release there changes no pixel.
        if (m_bHover) Invalidate();
      }
      break;
    default:
      break;
  }
  FCPanelItemBase::OnMouseMessage(message, wParam, lParam, point, handled, changed, events);
}

const FCImageRef& FCPanelItem3State::GetStateImage() const {
  if (!m_bHover) return m_normal;
  return m_bPressed ? m_pressed : m_hover;
}

COLORREF FCPanelItem3State::GetStateTextColor() const {
  if (!m_bHover) return m_crNormal;
  return m_bPressed ? m_crClick : m_crHover;
}

void FCPanelItem3State::Draw(CDC* dc) {
  if (!m_nShow) return;
  const RECT rect = RectFromXYWH(0, 0, m_nWidth, m_nHeight);
  if (const FCObjImage* strip = GetStateImage().GetImage()) DrawItemImage(*strip, dc->GetSafeHdc(), rect, *this);
  if (!m_text.length()) return;
  FCDCState state(dc);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(GetStateTextColor());
  RECT area = rect;
  dc->DrawText(m_text, static_cast<int>(m_text.length()), &area, kTextFormat);
}
