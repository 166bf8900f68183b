#pragma once
// FCPanelItemRegPanel: the item of an element whose name is an item template of the skin's
// CustomReg.xml. The template gives the structure (its child items) and the defaults (its base
// attributes); "bind" children forward an attribute of the element to an attribute of one of
// the template's items:
//
//   <button_ok width="80" height="28">                        CustomReg.xml
//     <panel id="1" .../><string_item id="2" .../>
//     <bind attrib="text" item_id="2" item_attrib="text"/>
//   </button_ok>
//   <button_ok x="16" y="200" text="#Dlg.OK"/>                 a window's skin file
//
// The element's attributes are set as properties: base names (such as "x") set the panel,
// bound names the bound items (a name may be both, and may be bound to several items). The
// panel is a closed box: searches from the items around it find the panel but nothing inside.
#include <map>

#include "FCPanelItemComposite.h"

struct RegPanelBinding {
  int itemId;
  _bstr_t itemAttribute;
};

class FCPanelItemRegPanel : public FCPanelItemComposite {
 public:
  static constexpr const wchar_t* kBindElement = L"bind";
  static constexpr const wchar_t* kBindAttribute = L"attrib";
  static constexpr const wchar_t* kBindItemId = L"item_id";
  static constexpr const wchar_t* kBindItemAttribute = L"item_attrib";

  explicit FCPanelItemRegPanel(CWnd* host) : FCPanelItemComposite(host) {}
  ~FCPanelItemRegPanel() override;

  // Every attribute of the element, in document order, as a property from its text. An
  // attribute whose text does not convert to its property's type is ignored; the others still
  // apply. The element's children are not read.
  void LoadAttributes(FCAttrNode* node) override;
  // Only the panel itself: searches from outside never enter it.
  void CollectItems(FCPanelItemList* items) override;
  // The panel, then its own subtree (a registered panel inside gives only itself).
  FCPanelItemBase* FindItemById(int id) override;
  // The base reset; every binding removed.
  void ResetAttributes() override;
  // The value of every binding's attribute that an item answers, in binding order.
  void GetAttributes(FCAttributeSet* attributes) override;
  // The base names set the panel; then every binding of the name sets its item's attribute.
  // 1 when the panel or any bound item took it.
  BOOL SetProperty(const _bstr_t& name, const VARIANT& value) override;
  // A base name from the panel; else the first bound item that answers.
  BOOL GetProperty(const _bstr_t& name, VARIANT* value) override;

  // Built from the template's root: its base attributes, its "bind" children (an item id of
  // 1 or more and both names, else ignored) and its other children as items.
  virtual void LoadTemplate(FCAttrNode* templateRoot);

  const std::multimap<_bstr_t, RegPanelBinding>& GetBindings() const { return m_bindings; }

  // The factory's template creator: a new panel built from the template.
  static FCPanelItemBase* CreateFromTemplate(CWnd* host, FCAttrNode* templateRoot);

 private:
  void LoadBinding(const FCAttrNode& bind);
  // The item of the panel's own subtree with the id.
  FCPanelItemBase* FindInside(int id);

  std::multimap<_bstr_t, RegPanelBinding> m_bindings;
};
