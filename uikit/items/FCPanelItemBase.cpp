/*
 * Implements what panel items share: attributes, position in the item tree, layout, hit testing,
 * repainting and events. An item's rectangle is stored relative to its parent, so work in the
 * window's client area first goes through ItemToWindow, which adds up the parent chain. Size
 * changes pass through the virtual Layout so that composites can rearrange their children.
 * Property calls go through virtual SetProperty and GetProperty, which lets each class use its own
 * table.
 */
#include "FCPanelItemBase.h"

#include <algorithm>

#include "FCGeometry.h"

FCPanelItemBase::FCPanelItemBase(CWnd* host) : m_pHostWnd(host), m_pParent(nullptr) {
  // Runs for derived items too, so the first item of whatever class fills this table; classes with
  // properties of their own fill a separate one.
  FCPropertyMap& map = BaseProperties();
  if (map.IsEmpty()) RegisterBaseProperties(&map);
}

FCPanelItemBase::~FCPanelItemBase() = default;

FCPropertyMap& FCPanelItemBase::BaseProperties() {
  static FCPropertyMap map;
  return map;
}

void FCPanelItemBase::RegisterBaseProperties(FCPropertyMap* map) const {
  const ptrdiff_t dimension = OffsetOf<FCController_Dimention>(this);
  FCController_Dimention::RegisterProperties(map, dimension);
  // The size lays the item out again.
  map->RegisterMemberProperty(kWidth, FCSetMethodThunk<&FCPanelItemBase::SetWidth>, 0,
                              FCGetMethodThunk<&FCController_Dimention::GetWidth>, dimension);
  // The setter runs on the item at offset 0, so it reaches SetSize and lays out again, while the
  // getter reads the controller part at its own offset.
  map->RegisterMemberProperty(kHeight, FCSetMethodThunk<&FCPanelItemBase::SetHeight>, 0,
                              FCGetMethodThunk<&FCController_Dimention::GetHeight>, dimension);
  FCController_Resize::RegisterProperties(map, OffsetOf<FCController_Resize>(this));
  FCController_Show::RegisterProperties(map, OffsetOf<FCController_Show>(this));
  FCController_ItemID::RegisterProperties(map, OffsetOf<FCController_ItemID>(this));
  FCController_Event::RegisterProperties(map, OffsetOf<FCController_Event>(this));
  FCController_Cursor::RegisterProperties(map, OffsetOf<FCController_Cursor>(this));
  FCController_Tooltip::RegisterProperties(map, OffsetOf<FCController_Tooltip>(this));
}

void FCPanelItemBase::LoadBaseAttributes(const FCAttrNode* node) {
  FCController_Dimention::LoadAttrib(node);
  FCController_Resize::LoadAttrib(node);
  FCController_Show::LoadAttrib(node);
  FCController_ItemID::LoadAttrib(node);
  FCController_Event::LoadAttrib(node);
  FCController_Cursor::LoadAttrib(node);
  FCController_Tooltip::LoadAttrib(node);
}

void FCPanelItemBase::ResetAttributes() {
  FCController_Dimention::Reset();
  FCController_Resize::Reset();
  FCController_Show::Reset();
  FCController_ItemID::Reset();
  FCController_Event::Reset();
  FCController_Cursor::Reset();
  FCController_Tooltip::Reset();
}

// Copies part by part and leaves out host and parent, so the copy does not end up in the source's
// place in the tree.
void FCPanelItemBase::CopyBaseAttributes(const FCPanelItemBase& other) {
  static_cast<FCController_Dimention&>(*this) = other;
  static_cast<FCController_Resize&>(*this) = other;
  static_cast<FCController_Show&>(*this) = other;
  static_cast<FCController_ItemID&>(*this) = other;
  static_cast<FCController_Event&>(*this) = other;
  static_cast<FCController_Cursor&>(*this) = other;
  static_cast<FCController_Tooltip&>(*this) = other;
}

std::unique_ptr<FCPanelItemBase> FCPanelItemBase::Clone(CWnd* host, FCAttrNode*) const {
  std::unique_ptr<FCPanelItemBase> clone(new FCPanelItemBase(host));
  clone->CopyBaseAttributes(*this);
  clone->AttachTo(host);
  return clone;
}

void FCPanelItemBase::CollectItems(FCPanelItemList* items) { items->push_back(this); }

// Builds the full list through the virtual CollectItems, which is how the search covers a
// composite's subtree. With duplicate ids the first in that order wins.
FCPanelItemBase* FCPanelItemBase::FindItemById(int id) {
  FCPanelItemList items;
  CollectItems(&items);
  const auto found = std::find_if(items.begin(), items.end(), [id](FCPanelItemBase* item) { return item->GetId() == id; });
  return found == items.end() ? nullptr : *found;
}

void FCPanelItemBase::Layout(int newParentWidth, int newParentHeight, int oldParentWidth, int oldParentHeight) {
  if (m_pParent) LayoutSelf(newParentWidth, newParentHeight, oldParentWidth, oldParentHeight);
}

void FCPanelItemBase::LayoutSelf(int newParentWidth, int newParentHeight, int oldParentWidth, int oldParentHeight) {
  POINT position;
  SIZE size;
  FCController_Resize::Layout(m_nX, m_nY, m_nWidth, m_nHeight, newParentWidth, newParentHeight, oldParentWidth,
                              oldParentHeight, &position, &size);
  SetPos(position);
  // Calls the controller's setter by name because it only stores. The item's own SetSize would
  // call Layout and come back here without end.
  FCController_Dimention::SetSize(size);
}

// Treats the item's own resize as a parent's resize. Going from 100 to 120 wide passes 120 and 100
// as the new and old parent widths, the same 20 pixels the item has to grow. The modes are swapped
// so that the position stays and the size follows, whatever the item's own modes are.
void FCPanelItemBase::SetSize(int width, int height) {
  const int positionX = m_nPositionXMode, positionY = m_nPositionYMode, resizeX = m_nResizeXMode,
            resizeY = m_nResizeYMode;
  SetModes(kPositionNear, kPositionNear, kResizeFollow, kResizeFollow);
  Layout(width, height, m_nWidth, m_nHeight);
  SetModes(positionX, positionY, resizeX, resizeY);
}

// Copes with a window that was destroyed, but the CWnd object must still exist, because its handle
// is read before IsWindow can test it.
CWnd* FCPanelItemBase::GetHostWnd() const {
  return m_pHostWnd && ::IsWindow(m_pHostWnd->GetSafeHwnd()) ? m_pHostWnd : nullptr;
}

void FCPanelItemBase::AttachTo(CWnd* host) {
  m_pHostWnd = host;
  m_pParent = nullptr;
}

// Adds the position of the item and of each ancestor, the root included. Point (2, 3) of an item
// at (10, 5) in a root at (100, 50) becomes (112, 58).
CPoint FCPanelItemBase::ItemToWindow(CPoint point) const {
  for (const FCPanelItemBase* item = this; item; item = item->m_pParent) point.Offset(item->m_nX, item->m_nY);
  return point;
}

CPoint FCPanelItemBase::WindowToItem(CPoint point) const {
  const CPoint origin = ItemToWindow(CPoint(0, 0));
  return CPoint(point.x - origin.x, point.y - origin.y);
}

BOOL FCPanelItemBase::HitTest(CPoint point) const {
  const CPoint inside = WindowToItem(point);
  const RECT rect = RectFromXYWH(0, 0, m_nWidth, m_nHeight);
  // PtInRect leaves out the right and bottom edges: at width 96, x from 0 to 95 hits and 96
  // misses. An item of zero width or height is never hit.
  return ::PtInRect(&rect, inside);
}

BOOL FCPanelItemBase::Invalidate() const { return InvalidatePart(CPoint(0, 0), CSize(m_nWidth, m_nHeight)); }

// The part is not clipped to the item, so a size that is too large also repaints neighbouring
// pixels.
BOOL FCPanelItemBase::InvalidatePart(CPoint offset, CSize size) const {
  CWnd* host = GetHostWnd();
  if (!host) return FALSE;
  const CPoint origin = ItemToWindow(offset);
  const RECT rect = RectFromXYWH(origin.x, origin.y, size.cx, size.cy);
  host->InvalidateRect(&rect, FALSE);
  return TRUE;
}

void FCPanelItemBase::PaintRegionMask(FCObjImage* mask) {
  // The loop below steps four bytes a pixel, so other colour depths are refused.
  if (!mask || !mask->IsValidImage() || mask->ColorBits() != 32) return;
  const CPoint origin = ItemToWindow(CPoint(0, 0));
  const RECT item = RectFromXYWH(origin.x, origin.y, m_nWidth, m_nHeight);
  const RECT image = RectFromXYWH(0, 0, mask->Width(), mask->Height());
  RECT inside;
  // Clipping keeps the writes inside the image. An item at x = -10, 50 wide, marks columns 0 to 39
  // of a wide enough mask; one wholly outside marks nothing.
  if (!::IntersectRect(&inside, &item, &image)) return;
  const int kAlpha = 3;  // blue, green, red, alpha
  for (int y = inside.top; y < inside.bottom; ++y) {
    // The address is fetched again for each row, so nothing is assumed about row order or padding.
    BYTE* pixel = mask->GetBits(inside.left, y);
    for (int x = inside.left; x < inside.right; ++x, pixel += 4) pixel[kAlpha] = 255;
  }
}

void FCPanelItemBase::OnMouseMessage(UINT message, WPARAM, LPARAM, CPoint point, BOOL* handled, BOOL*,
                                     ItemEventQueue* events) {
  // Queueing an event does not set handled, so later items under the same point can still queue
  // theirs.
  if (*handled || !HitTest(point)) return;
  // Setting the hand stops later items, but this item goes on and may still queue its own event.
  if (message == WM_SETCURSOR && m_nCursor == kHandCursor) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
    *handled = TRUE;
  }
  if (!GetHostWnd() || !m_event.length()) return;
  // A web address that was opened is not queued as well. Other messages skip this test and queue
  // the text as it is.
  if (message == WM_LBUTTONUP && RunUrlEvent()) return;
  events->push_back(ItemEvent{m_event, m_nId});
}

void FCPanelItemBase::AddTooltip(CToolTipCtrl* tooltip) {
  CWnd* host = GetHostWnd();
  if (!m_nShow || !m_tooltip.length() || !tooltip || !host) return;
  const CPoint origin = ItemToWindow(CPoint(0, 0));
  // The tooltip control keeps this rectangle, so after the item moves or is resized its tool has
  // to be added again.
  const RECT rect = RectFromXYWH(origin.x, origin.y, m_nWidth, m_nHeight);
  tooltip->AddTool(host, m_tooltip, &rect, ::GetTickCount());
}

BOOL FCPanelItemBase::SetProperty(const _bstr_t& name, const VARIANT& value) {
  return SetPropertyIn(BaseProperties(), name, value);
}

BOOL FCPanelItemBase::GetProperty(const _bstr_t& name, VARIANT* value) {
  return GetPropertyIn(BaseProperties(), name, value);
}

BOOL FCPanelItemBase::SetPropertyValue(const _bstr_t& name, _variant_t value) { return SetProperty(name, value); }

void FCPanelItemBase::SetProperties(const FCAttributeSet& attributes) {
  // A name the class lacks is skipped and the rest still apply. A value that does not convert
  // raises an error that ends the loop, with the earlier entries already set.
  for (const auto& entry : attributes.GetEntries()) SetPropertyValue(entry.first, entry.second);
}

void FCPanelItemBase::ApplyAttributeSet(const FCStringSet& switches) {
  // The base SetSwitchValue does nothing, so this has an effect just on classes that override it.
  for (const auto& entry : switches.GetEntries()) SetSwitchValue(entry.first, entry.second);
}
