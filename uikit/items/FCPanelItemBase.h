#pragma once
// FCPanelItemBase: the root class of the panel items, the windowless elements a skinned
// window's client area is built from. An item is a rectangle of its parent item (a composite)
// described by one element of the window's skin XML; the window draws the tree, routes mouse
// messages through it and changes items by property name at run time. UI thread only.
//
// The attributes every item shares come from seven controllers: the rectangle, how it follows
// a resized parent, visibility, id, event text, cursor and tooltip.
//
// Every item class has one property table for the process, filled at the first construction
// of the class and starting with the thirteen base names (RegisterBaseProperties). A class
// with controllers of its own declares its table this way:
//
//   class FCPanelItemPanel : public FCPanelItemComposite, public FCController_Fill, ... {
//    public:
//     explicit FCPanelItemPanel(CWnd* host) : FCPanelItemComposite(host) {
//       FCPropertyMap& map = ClassProperties();
//       if (map.IsEmpty()) {
//         RegisterBaseProperties(&map);
//         FCController_Fill::RegisterProperties(&map, OffsetOf<FCController_Fill>(this));
//         ...
//       }
//     }
//     BOOL SetProperty(const _bstr_t& name, const VARIANT& value) override {
//       return SetPropertyIn(ClassProperties(), name, value);
//     }
//     BOOL GetProperty(const _bstr_t& name, VARIANT* value) override {
//       return GetPropertyIn(ClassProperties(), name, value);
//     }
//    private:
//     static FCPropertyMap& ClassProperties() { static FCPropertyMap map; return map; }
//   };
//
// A property whose setter must do more than store (such as "width", which lays the item out
// again) is registered with a thunk of the item's own method at offset 0: the item part the
// thunks receive is the FCPanelItemBase of the object.
//
// Element names: each item class registers its element name with the process-wide factory
// (FCPanelItem_Factory, uikit/core) in its own source file, when the program starts:
//
//   const BOOL kRegistered = GetPanelItemFactory()->RegisterCreator(L"panel", FCCreatePanelItem<FCPanelItemPanel>);
//
// (the library is linked whole, so that every class's registration is in every program).
//
// Mouse routing: the window's panel passes a routed message to the root item with a handled
// flag and an empty ItemEventQueue; items that the point hits queue (event text, id) records in
// the order they fire, and the panel hands each to the window's OnItemEvent afterwards. An item
// that handles the message sets the flag, and later items neither act nor queue.
#include <FCObjImage.h>
#include <afxcmn.h>
#include <afxwin.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <new>
#include <vector>

#include "FCAttrTree.h"
#include "FCAttributeSet.h"
#include "FCController_Basic.h"
#include "FCController_Event.h"
#include "FCPanelItem_Factory.h"
#include "FCPropertyMap.h"

// One event an item produced for the window: its event text and its id.
struct ItemEvent {
  _bstr_t event;
  int id;
};
typedef std::deque<ItemEvent> ItemEventQueue;

// A real control that a tree's items released without destroying it, with its control type
// name; the list does not own the window.
struct FCDetachedControl {
  CWnd* pWnd;
  _bstr_t type;
};
typedef std::vector<FCDetachedControl> FCDetachedControlList;

class FCPanelItemBase;
typedef std::vector<FCPanelItemBase*> FCPanelItemList;

class FCPanelItemBase : public FCController_Serialize_MSXML,
                        public FCController_Dimention,
                        public FCController_Resize,
                        public FCController_Show,
                        public FCController_ItemID,
                        public FCController_Event,
                        public FCController_Cursor,
                        public FCController_Tooltip {
 public:
  // Every attribute at its default, no parent. The host window is not owned.
  explicit FCPanelItemBase(CWnd* host);
  FCPanelItemBase(const FCPanelItemBase&) = delete;
  FCPanelItemBase& operator=(const FCPanelItemBase&) = delete;

  // The virtual operations, in their order.
  // Nothing; each class reads LoadBaseAttributes and then its own attributes.
  void LoadAttributes(FCAttrNode* node) override {}
  virtual ~FCPanelItemBase();
  // Appends the item (composites: then their subtrees, depth first).
  virtual void CollectItems(FCPanelItemList* items);
  // The first item of the subtree (this one first, then depth first in child order) with the
  // id; null when none.
  virtual FCPanelItemBase* FindItemById(int id);
  // Follows a change of the parent's size with the four modes; an item without a parent stays
  // as it is.
  virtual void Layout(int newParentWidth, int newParentHeight, int oldParentWidth, int oldParentHeight);
  // Paints the item with its top-left corner at the DC's origin (the composite moves it).
  virtual void Draw(CDC* dc) {}
  // Items that host a real control move it to their rectangle.
  virtual void RepositionControls() {}
  // Sets alpha 255 over the item's rectangle (client coordinates, clipped) of the window's
  // 32-bit mask image; show is not tested.
  virtual void PaintRegionMask(FCObjImage* mask);
  // Every attribute back to its default.
  virtual void ResetAttributes();
  // A new item of the class on `host` with the attributes copied, without a parent; items
  // that host a control make the clone's from the element.
  virtual std::unique_ptr<FCPanelItemBase> Clone(CWnd* host, FCAttrNode* node) const;
  // Stores the item's attributes that its class exposes as a set (registered panels).
  virtual void GetAttributes(FCAttributeSet* attributes) {}
  // Switch variables (name -> value) that switch items react to; composites forward them.
  virtual BOOL GetSwitchValue(const _bstr_t& name, _bstr_t* value) { return FALSE; }
  virtual void SetSwitchValue(const _bstr_t& name, const _bstr_t& value) {}
  // A routed mouse message at `point` (client coordinates): nothing once `handled` is set or
  // when the point misses the item; WM_SETCURSOR over a hand-cursor item sets the hand and
  // marks the message handled; then, while the window lives, a non-empty event is queued,
  // except a web address on WM_LBUTTONUP, which is opened instead (RunUrlEvent). `changed` is
  // for items whose look changed (they set it).
  virtual void OnMouseMessage(UINT message, WPARAM wParam, LPARAM lParam, CPoint point, BOOL* handled,
                              BOOL* changed, ItemEventQueue* events);
  // A tool for the item's rectangle (client coordinates) with its text, when it is shown and
  // has a tooltip.
  virtual void AddTooltip(CToolTipCtrl* tooltip);
  virtual void ReleaseControls() {}
  // Appends every hosted control, released from its item without being destroyed.
  virtual void DetachControls(FCDetachedControlList* controls) {}
  // Through the class's property table: 0, and nothing changed, for a name it lacks. A value
  // that does not convert raises _com_error and the property keeps its value.
  virtual BOOL SetProperty(const _bstr_t& name, const VARIANT& value);
  virtual BOOL GetProperty(const _bstr_t& name, VARIANT* value);

  // The base attributes from the element, in the order of their groups: rectangle, modes,
  // show, id, event, cursor, tooltip. Absent attributes keep their values.
  void LoadBaseAttributes(const FCAttrNode* node);

  // The host window, or null when there is none or its window is gone.
  CWnd* GetHostWnd() const;
  FCPanelItemBase* GetParentItem() const { return m_pParent; }
  // Sets the host and clears the parent.
  void AttachTo(CWnd* host);
  // Composites set themselves as the parent of the items they insert.
  void SetParentItem(FCPanelItemBase* parent) { m_pParent = parent; }

  // A point of the item in the host's client coordinates, and back.
  CPoint ItemToWindow(CPoint point) const;
  CPoint WindowToItem(CPoint point) const;
  // The client point lies in (0, 0, width, height) of the item: left and top inclusive.
  BOOL HitTest(CPoint point) const;
  // Invalidates the item's rectangle (or a part of it, from `offset` inside the item) in the
  // host without erasing; 0 without a host.
  BOOL Invalidate() const;
  BOOL InvalidatePart(CPoint offset, CSize size) const;

  // The new size through Layout with the position kept and the size followed, the modes put
  // back afterwards: composites lay their children out again. No effect on an item without a
  // parent (except composites, which lay themselves out). Hides the controller's SetSize(SIZE),
  // which only stores.
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, m_nHeight); }
  void SetHeight(int height) { SetSize(m_nWidth, height); }

  // The operations on items of the attribute sets: SetProperty with the value (cleared
  // afterwards); SetPropertyValue for each entry of the set in name order; SetSwitchValue for
  // each entry of the string set in name order.
  BOOL SetPropertyValue(const _bstr_t& name, _variant_t value);
  // SetProperty with the text as VT_BSTR, as window code sets "text"; a string that cannot be
  // made raises _com_error (E_OUTOFMEMORY).
  BOOL SetPropertyString(const _bstr_t& name, const _bstr_t& text) { return SetPropertyValue(name, _variant_t(text)); }
  void SetProperties(const FCAttributeSet& attributes);
  void ApplyAttributeSet(const FCStringSet& switches);

 protected:
  // The table of the classes that add no property (composites).
  static FCPropertyMap& BaseProperties();
  // The thirteen base names: "x", "y", "width", "height", the four modes, "show", "id",
  // "event", "cursor", "tooltip".
  void RegisterBaseProperties(FCPropertyMap* map) const;
  // Where the controller `Part` lies in `item`, for its RegisterProperties.
  template <class Part, class Item>
  static ptrdiff_t OffsetOf(const Item* item) {
    return FCPartOffset(static_cast<const FCPanelItemBase*>(item), static_cast<const Part*>(item));
  }
  // The bodies of SetProperty and GetProperty over a class's table.
  BOOL SetPropertyIn(const FCPropertyMap& map, const _bstr_t& name, const VARIANT& value) {
    return map.SetProperty(name, this, value);
  }
  BOOL GetPropertyIn(const FCPropertyMap& map, const _bstr_t& name, VARIANT* value) {
    return map.GetProperty(name, this, value);
  }

  // Layout's computation: the new rectangle from the modes, stored (with or without parent).
  void LayoutSelf(int newParentWidth, int newParentHeight, int oldParentWidth, int oldParentHeight);
  // Copies the base attributes of `other` (the strings shared): clones start with it.
  void CopyBaseAttributes(const FCPanelItemBase& other);

  CWnd* m_pHostWnd;
  FCPanelItemBase* m_pParent;
};

// The factory's creator of an item class (see "Element names" above).
template <class Item>
FCPanelItemBase* FCCreatePanelItem(CWnd* host) {
  return new (std::nothrow) Item(host);
}
