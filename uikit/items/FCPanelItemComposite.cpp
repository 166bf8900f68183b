/*
 * Carries each request made on a group of panel items down the tree: most methods loop over the
 * children in index order and call the same method on each, so a nested composite passes it
 * further. Loading and cloning build that tree, both through AddChild, which sets the parent.
 * Layout and Draw do more than forward, since one hands down old and new sizes and the other moves
 * the drawing origin.
 */
#include "FCPanelItemComposite.h"

#include "FCGeometry.h"

FCPanelItemComposite::~FCPanelItemComposite() = default;

BOOL FCPanelItemComposite::AddChild(FCPanelItemBase* item) {
  if (!item) return FALSE;
  item->SetParentItem(this);
  PCL_PushObject(item);
  return TRUE;
}

void FCPanelItemComposite::LoadChildren(FCAttrNode* node) {
  LoadBaseAttributes(node);
  ForEachChildElement(*node, [this](FCAttrNode& element) {
    // The smart pointer owns the new item until release() hands it to AddChild.
    std::unique_ptr<FCPanelItemBase> child(GetPanelItemFactory()->CreateItem(GetHostWnd(), &element));
    if (!child) return;
    FCPanelItemBase* item = child.release();
    AddChild(item);
    item->LoadAttributes(&element);
  });
}

void FCPanelItemComposite::CollectItems(FCPanelItemList* items) {
  FCPanelItemBase::CollectItems(items);
  for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->CollectItems(items);
}

void FCPanelItemComposite::Layout(int newParentWidth, int newParentHeight, int oldParentWidth, int oldParentHeight) {
  // Saved before LayoutSelf can change them, because the children need both sizes: growing from
  // 200x100 to 300x100 calls their Layout with (300, 100, 200, 100).
  const int oldWidth = m_nWidth, oldHeight = m_nHeight;
  LayoutSelf(newParentWidth, newParentHeight, oldParentWidth, oldParentHeight);
  LayoutChildren(oldWidth, oldHeight);
}

void FCPanelItemComposite::LayoutChildren(int oldWidth, int oldHeight) {
  for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->Layout(m_nWidth, m_nHeight, oldWidth, oldHeight);
}

void FCPanelItemComposite::Draw(CDC* dc) {
  if (!m_nShow) return;
  const RECT own = RectFromXYWH(0, 0, m_nWidth, m_nHeight);
  for (int i = 0; i < GetChildCount(); ++i) {
    FCPanelItemBase* child = GetChild(i);
    const RECT rect = RectFromXYWH(child->GetX(), child->GetY(), child->GetWidth(), child->GetHeight());
    RECT common;
    // Also skips a child of zero width or height, since IntersectRect finds no overlap with an
    // empty rectangle.
    if (!::IntersectRect(&common, &rect, &own)) continue;
    // Returns the former origin, which is put back after the child so that offsets do not add up:
    // with the origin at (10, 10), a child at (5, 20) draws from (15, 30).
    const CPoint origin = dc->OffsetViewportOrg(child->GetX(), child->GetY());
    child->Draw(dc);
    dc->SetViewportOrg(origin);
  }
}

void FCPanelItemComposite::RepositionControls() {
  for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->RepositionControls();
}

void FCPanelItemComposite::PaintRegionMask(FCObjImage* mask) {
  for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->PaintRegionMask(mask);
}

void FCPanelItemComposite::ReleaseControls() {
  for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->ReleaseControls();
}

void FCPanelItemComposite::DetachControls(FCDetachedControlList* controls) {
  for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->DetachControls(controls);
}

std::unique_ptr<FCPanelItemBase> FCPanelItemComposite::Clone(CWnd* host, FCAttrNode* node) const {
  std::unique_ptr<FCPanelItemComposite> clone(new FCPanelItemComposite(host));
  clone->CopyBaseAttributes(*this);
  CloneChildren(clone.get(), host, node);
  return clone;
}

void FCPanelItemComposite::CloneChildren(FCPanelItemComposite* target, CWnd* host, FCAttrNode* node) const {
  target->AttachTo(host);
  for (int i = 0; i < GetChildCount(); ++i) target->AddChild(GetChild(i)->Clone(host, node).release());
}

// Stops at the first item that answers, so the earliest in depth-first order wins; SetSwitchValue
// goes on to every child.
BOOL FCPanelItemComposite::GetSwitchValue(const _bstr_t& name, _bstr_t* value) {
  if (FCPanelItemBase::GetSwitchValue(name, value)) return TRUE;
  for (int i = 0; i < GetChildCount(); ++i)
    if (GetChild(i)->GetSwitchValue(name, value)) return TRUE;
  return FALSE;
}

void FCPanelItemComposite::SetSwitchValue(const _bstr_t& name, const _bstr_t& value) {
  FCPanelItemBase::SetSwitchValue(name, value);
  for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->SetSwitchValue(name, value);
}

void FCPanelItemComposite::OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam, CPoint point, BOOL* handled,
                                          BOOL* changed, ItemEventQueue* events) {
  FCPanelItemBase::OnMouseMessage(message, wParam, lParam, point, handled, changed, events);
  for (int i = 0; i < GetChildCount(); ++i) {
    FCPanelItemBase* child = GetChild(i);
    // The point is passed on unconverted, and the handled flag is not tested here, so later
    // children still get a message that an earlier one handled.
    if (child->GetShow()) child->OnMouseMessage(message, wParam, lParam, point, handled, changed, events);
  }
}

void FCPanelItemComposite::AddTooltip(CToolTipCtrl* tooltip) {
  if (!m_nShow) return;
  FCPanelItemBase::AddTooltip(tooltip);
  for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->AddTooltip(tooltip);
}
