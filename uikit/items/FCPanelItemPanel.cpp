/*
 * Implements a skin container that paints a background under its children, invalidates itself when
 * layout moves it and adds its shape to a window mask. Property access goes through one map that
 * the instances share, filled by the first constructor to run. The fill settings steer the rest:
 * whether a layout change needs invalidating, what is painted before the children and which mask
 * pixels are marked. Registration, loading, reset and cloning treat the controller bases one by
 * one, so a further controller needs a line in each of these four places.
 */
#include "FCPanelItemPanel.h"

#include <algorithm>

#include "FCGeometry.h"

namespace {

const BOOL kRegistered =
    GetPanelItemFactory()->RegisterCreator(FCPanelItemPanel::kElementName, FCCreatePanelItem<FCPanelItemPanel>);

const int kAlpha = 3;  // blue, green, red, alpha

}  // namespace

FCPanelItemPanel::FCPanelItemPanel(CWnd* host) : FCPanelItemComposite(host) {
  FCPropertyMap& map = ClassProperties();
  // The offsets come from this object but are distances within the class, so they hold for later
  // instances too, which find the map filled and skip this step.
  if (map.IsEmpty()) {
    RegisterBaseProperties(&map);
    FCController_Fill::RegisterProperties(&map, OffsetOf<FCController_Fill>(this));
    FCController_ColorScheme::RegisterProperties(&map, OffsetOf<FCController_ColorScheme>(this));
    FCController_HitTest::RegisterProperties(&map, OffsetOf<FCController_HitTest>(this));
  }
}

FCPanelItemPanel::~FCPanelItemPanel() = default;

FCPropertyMap& FCPanelItemPanel::ClassProperties() {
  static FCPropertyMap map;
  return map;
}

BOOL FCPanelItemPanel::SetProperty(const _bstr_t& name, const VARIANT& value) {
  return SetPropertyIn(ClassProperties(), name, value);
}

BOOL FCPanelItemPanel::GetProperty(const _bstr_t& name, VARIANT* value) {
  return GetPropertyIn(ClassProperties(), name, value);
}

void FCPanelItemPanel::LoadAttributes(FCAttrNode* node) {
  LoadChildren(node);
  FCController_Fill::LoadAttrib(node);
  FCController_ColorScheme::LoadAttrib(node);
  FCController_HitTest::LoadAttrib(node);
}

void FCPanelItemPanel::ResetAttributes() {
  FCPanelItemComposite::ResetAttributes();
  FCController_Fill::Reset();
  FCController_ColorScheme::Reset();
  FCController_HitTest::Reset();
}

std::unique_ptr<FCPanelItemBase> FCPanelItemPanel::Clone(CWnd* host, FCAttrNode* node) const {
  std::unique_ptr<FCPanelItemPanel> clone(new FCPanelItemPanel(host));
  clone->CopyBaseAttributes(*this);
  // Assigning through a reference to one base copies just that base's part of the item.
  static_cast<FCController_Fill&>(*clone) = *this;
  static_cast<FCController_ColorScheme&>(*clone) = *this;
  static_cast<FCController_HitTest&>(*clone) = *this;
  CloneChildren(clone.get(), host, node);
  return clone;
}

void FCPanelItemPanel::Layout(int newParentWidth, int newParentHeight, int oldParentWidth, int oldParentHeight) {
  if (!m_nShow || m_nFillType == 0) {
    FCPanelItemComposite::Layout(newParentWidth, newParentHeight, oldParentWidth, oldParentHeight);
    return;
  }
  // The composite's layout overwrites position and size, so the old rectangle has to be saved
  // first.
  const CPoint oldPos = GetPos();
  const CSize oldSize = GetSize();
  FCPanelItemComposite::Layout(newParentWidth, newParentHeight, oldParentWidth, oldParentHeight);
  if (oldPos == GetPos() && oldSize == GetSize()) return;
  // The item has already moved, so its old corner is given relative to the new one: a move from x
  // 10 to x 30 gives -20.
  InvalidatePart(CPoint(oldPos.x - m_nX, oldPos.y - m_nY), oldSize);
  Invalidate();
}

void FCPanelItemPanel::Draw(CDC* dc) {
  if (!m_nShow) return;
  DrawFill(dc->GetSafeHdc(), RectFromXYWH(0, 0, m_nWidth, m_nHeight), this);
  FCPanelItemComposite::Draw(dc);
}

void FCPanelItemPanel::PaintRegionMask(FCObjImage* mask) {
  if (!m_nShow) return;
  const FCObjImage* image = m_image.GetImage();
  const bool picture = m_nFillType == kFillPicture && image->IsValidImage();
  if (picture && image->ColorBits() == 32)
    OrImageAlpha(mask);
  else if (m_nFillType == kFillColour || picture)
    FCPanelItemBase::PaintRegionMask(mask);
  FCPanelItemComposite::PaintRegionMask(mask);
}

void FCPanelItemPanel::OrImageAlpha(FCObjImage* mask) const {
  if (!mask || !mask->IsValidImage() || mask->ColorBits() != 32 || m_nWidth <= 0 || m_nHeight <= 0) return;
  const CPoint origin = ItemToWindow(CPoint(0, 0));
  const RECT item = RectFromXYWH(origin.x, origin.y, m_nWidth, m_nHeight);
  const RECT bounds = RectFromXYWH(0, 0, mask->Width(), mask->Height());
  RECT inside;
  if (!::IntersectRect(&inside, &item, &bounds)) return;
  // The alpha at the panel's size, as it is drawn; only the part inside the mask is read.
  FCObjImage alpha;
  if (!m_image.GetImage()->GetAlphaChannel(&alpha) || !alpha.Stretch(m_nWidth, m_nHeight)) return;
  for (int y = inside.top; y < inside.bottom; ++y) {
    BYTE* pixel = mask->GetBits(inside.left, y);
    // The panel may begin outside the mask: with origin.x at -5, inside.left is 0 and reading
    // starts at alpha column 5.
    const BYTE* source = alpha.GetBits(inside.left - origin.x, y - origin.y);
    // The mask has four bytes to a pixel, the alpha image one. OR keeps what is already marked:
    // 0x80 with 0x40 gives 0xC0, and a source of 0 changes nothing.
    for (int x = inside.left; x < inside.right; ++x, pixel += 4) pixel[kAlpha] |= *source++;
  }
}

void FCPanelItemPanel::OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam, CPoint point, BOOL* handled,
                                      BOOL* changed, ItemEventQueue* events) {
  if (message == WM_NCHITTEST && m_nHitTest == 1 && HitTest(point)) {
    *handled = TRUE;
    return;
  }
  FCPanelItemComposite::OnMouseMessage(message, wParam, lParam, point, handled, changed, events);
}
