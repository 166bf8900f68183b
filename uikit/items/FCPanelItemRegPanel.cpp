/*
 * Builds a panel from an item template and lets attributes set on the panel reach the items
 * inside. CreateFromTemplate runs LoadTemplate, which creates the children and records the
 * bindings; LoadAttributes then applies an element's attributes as properties, so the template has
 * to be loaded before it. A binding holds an item id, not a pointer, and the item is looked up at
 * the time of use, so a binding to an absent item has no effect.
 */
#include "FCPanelItemRegPanel.h"

#include <algorithm>

namespace {

const bool kRegistered = [] {
  GetPanelItemFactory()->SetTemplateCreator(FCPanelItemRegPanel::CreateFromTemplate);
  return true;
}();

}  // namespace

FCPanelItemRegPanel::~FCPanelItemRegPanel() = default;

FCPanelItemBase* FCPanelItemRegPanel::CreateFromTemplate(CWnd* host, FCAttrNode* templateRoot) {
  std::unique_ptr<FCPanelItemRegPanel> panel(new (std::nothrow) FCPanelItemRegPanel(host));
  if (panel) panel->LoadTemplate(templateRoot);
  return panel.release();
}

void FCPanelItemRegPanel::LoadTemplate(FCAttrNode* templateRoot) {
  LoadBaseAttributes(templateRoot);
  ForEachChildElement(*templateRoot, [this](FCAttrNode& element) {
    _bstr_t name;
    if (element.m_pTree->GetName(element.m_hNode, &name) && name == _bstr_t(kBindElement)) {
      LoadBinding(element);
      return;
    }
    std::unique_ptr<FCPanelItemBase> child(GetPanelItemFactory()->CreateItem(GetHostWnd(), &element));
    if (!child) return;
    // The child is added before it is loaded because some items, such as the status item, read
    // their parent's size while loading.
    FCPanelItemBase* item = child.release();
    AddChild(item);
    item->LoadAttributes(&element);
  });
}

void FCPanelItemRegPanel::LoadBinding(const FCAttrNode& bind) {
  // These starting values fail the test below, so a binding that lacks one of its three attributes
  // is dropped.
  int itemId = 0;
  _bstr_t attribute(L""), itemAttribute(L"");
  bind.GetAttrInt(kBindItemId, &itemId);
  bind.GetAttrString(kBindAttribute, &attribute);
  bind.GetAttrString(kBindItemAttribute, &itemAttribute);
  if (itemId >= 1 && attribute.length() && itemAttribute.length())
    m_bindings.emplace(attribute, RegPanelBinding{itemId, itemAttribute});
}

void FCPanelItemRegPanel::LoadAttributes(FCAttrNode* node) {
  ForEachAttribute(*node, [this](const _bstr_t& name, const _bstr_t& value) {
    try {
      SetPropertyString(name, value);
    } catch (const _com_error&) {
      // A text that is no number for a number property: the attribute is left out.
    }
  });
}

void FCPanelItemRegPanel::CollectItems(FCPanelItemList* items) { items->push_back(this); }

FCPanelItemBase* FCPanelItemRegPanel::FindItemById(int id) { return GetId() == id ? this : FindInside(id); }

FCPanelItemBase* FCPanelItemRegPanel::FindInside(int id) {
  FCPanelItemList items;
  // The children are asked, not this panel, whose own CollectItems would give just itself. With a
  // duplicate id the first item collected wins.
  for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->CollectItems(&items);
  const auto found = std::find_if(items.begin(), items.end(), [id](FCPanelItemBase* item) { return item->GetId() == id; });
  return found == items.end() ? nullptr : *found;
}

void FCPanelItemRegPanel::ResetAttributes() {
  FCPanelItemComposite::ResetAttributes();
  m_bindings.clear();
}

void FCPanelItemRegPanel::GetAttributes(FCAttributeSet* attributes) {
  // GetProperty resolves by name, so a name bound to two items stores the same value twice.
  for (const auto& binding : m_bindings) {
    _variant_t value;
    if (GetProperty(binding.first, &value)) attributes->Value(binding.first) = value;
  }
}

BOOL FCPanelItemRegPanel::SetProperty(const _bstr_t& name, const VARIANT& value) {
  // There is no early return here: a name can be a base property and also bound, and both targets
  // have to get the value.
  BOOL result = FCPanelItemComposite::SetProperty(name, value);
  const auto range = m_bindings.equal_range(name);
  for (auto binding = range.first; binding != range.second; ++binding) {
    FCPanelItemBase* item = FindInside(binding->second.itemId);
    if (item && item->SetProperty(binding->second.itemAttribute, _variant_t(value))) result = TRUE;
  }
  return result;
}

BOOL FCPanelItemRegPanel::GetProperty(const _bstr_t& name, VARIANT* value) {
  if (FCPanelItemComposite::GetProperty(name, value)) return TRUE;
  const auto range = m_bindings.equal_range(name);
  for (auto binding = range.first; binding != range.second; ++binding) {
    FCPanelItemBase* item = FindInside(binding->second.itemId);
    if (item && item->GetProperty(binding->second.itemAttribute, value)) return TRUE;
  }
  return FALSE;
}
