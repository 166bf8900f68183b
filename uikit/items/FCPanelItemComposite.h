#pragma once
// FCPanelItemComposite: the panel item that holds other items. It loads its child elements
// through the item factory (a child's parent is set before it loads, so that it knows its
// place in the window), lays its children out when its own size changes, draws them in their
// own coordinates and passes mouse messages, tooltips, switch variables and control requests
// down to them. It owns its children and deletes them, the last first.
#include <PCL_Interface_Composite.h>

#include <memory>

#include "FCPanelItemBase.h"

class FCPanelItemComposite : public FCPanelItemBase, public PCL_Interface_Composite<FCPanelItemBase> {
 public:
  explicit FCPanelItemComposite(CWnd* host) : FCPanelItemBase(host) {}
  ~FCPanelItemComposite() override;

  // Appends everything of the subtree: itself, then each child's, depth first.
  void CollectItems(FCPanelItemList* items) override;
  // Its own rectangle by its modes (also without a parent), then every child against its new
  // and old size.
  void Layout(int newParentWidth, int newParentHeight, int oldParentWidth, int oldParentHeight) override;
  // Nothing while hidden; else each child whose rectangle meets the composite's, first to
  // last, with the DC's origin moved to the child's corner. No clipping: later children paint
  // over earlier ones.
  void Draw(CDC* dc) override;
  void RepositionControls() override;
  // The children's masks; the composite marks nothing of its own.
  void PaintRegionMask(FCObjImage* mask) override;
  // A composite with the base attributes copied and clones of the children, in order.
  std::unique_ptr<FCPanelItemBase> Clone(CWnd* host, FCAttrNode* node) const override;
  BOOL GetSwitchValue(const _bstr_t& name, _bstr_t* value) override;
  void SetSwitchValue(const _bstr_t& name, const _bstr_t& value) override;
  // Itself first, then each shown child: events queue parent first, then depth first. The
  // composite does not test the point against its own rectangle for its children.
  void OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam, CPoint point, BOOL* handled, BOOL* changed,
                      ItemEventQueue* events) override;
  // Nothing while hidden; else its own tool, then the children's.
  void AddTooltip(CToolTipCtrl* tooltip) override;
  void ReleaseControls() override;
  void DetachControls(FCDetachedControlList* controls) override;

  // The base attributes, then one item per child element (through the process's factory, for
  // the host window): appended first, then loaded from its element. An element the factory
  // gives nothing for is skipped with everything below it.
  virtual void LoadChildren(FCAttrNode* node);

  // Takes the item over and sets its parent; 1 also when it is a child already (held once);
  // 0 for null.
  BOOL AddChild(FCPanelItemBase* item);
  // Null outside 0 .. count - 1.
  FCPanelItemBase* GetChild(int index) const { return PCL_GetObject(index); }
  int GetChildCount() const { return PCL_GetObjectCount(); }
  // Attaches `target` to the host and appends a clone of each child, in order.
  void CloneChildren(FCPanelItemComposite* target, CWnd* host, FCAttrNode* node) const;

 protected:
  // Each child's Layout against the composite's new and old size.
  void LayoutChildren(int oldWidth, int oldHeight);
};
