/*
 * Shows one group of child items at a time, picked by a value that arrives as a switch, as a
 * property or as the loaded default; the three ways meet in SelectCase. Loading creates the items
 * as ordinary children and enters their pointers in a map from value to items, and SelectCase
 * toggles their show flags through that map. The map does not own the items: one group can stand
 * under several values, and clearing the map leaves the children in place.
 */
#include "FCPanelItemStatus.h"

#include <cwchar>
#include <memory>

#include "FCLeafItemSupport.h"

namespace {

const BOOL kRegistered =
    GetPanelItemFactory()->RegisterCreator(FCPanelItemStatus::kElementName, FCCreatePanelItem<FCPanelItemStatus>);

_bstr_t ElementName(const FCAttrNode& element) {
  _bstr_t name;
  if (!element.m_pTree || !element.m_pTree->GetName(element.m_hNode, &name)) return _bstr_t(L"");
  return name;
}

}  // namespace

std::vector<_bstr_t> SplitCaseValues(const _bstr_t& text) {
  std::vector<_bstr_t> values;
  const wchar_t* begin = FCTextOf(text);
  const wchar_t* const end = begin + text.length();
  // For "a," the comma moves begin to the end, so the loop stops without adding an empty last
  // piece; for ",a" the first pass finds an empty range and adds "".
  while (begin < end) {
    const wchar_t* comma = std::wmemchr(begin, L',', end - begin);
    const wchar_t* stop = comma ? comma : end;
    values.push_back(_bstr_t(std::wstring(begin, stop).c_str()));
    if (!comma) break;
    begin = comma + 1;
  }
  return values;
}

FCPanelItemStatus::FCPanelItemStatus(CWnd* host) : FCPanelItemComposite(host) {
  FCPropertyMap& map = ClassProperties();
  if (map.IsEmpty()) {
    RegisterBaseProperties(&map);
    typedef FCPanelItemStatus Self;
    const ptrdiff_t self = OffsetOf<Self>(this);
    FCRegisterMethodProperty<&Self::GetSwitchName, &Self::SetSwitchName>(&map, kSwitch, self);
    FCRegisterMethodProperty<&Self::GetCurrentValue, &Self::SelectCase>(&map, kStatus, self);
    FCRegisterMethodProperty<&Self::GetDefaultValue, &Self::SetDefaultValue>(&map, kDefault, self);
  }
  ClearOwnAttributes();
}

FCPanelItemStatus::~FCPanelItemStatus() = default;

FCPropertyMap& FCPanelItemStatus::ClassProperties() {
  static FCPropertyMap map;
  return map;
}

BOOL FCPanelItemStatus::SetProperty(const _bstr_t& name, const VARIANT& value) {
  return SetPropertyIn(ClassProperties(), name, value);
}

BOOL FCPanelItemStatus::GetProperty(const _bstr_t& name, VARIANT* value) {
  return GetPropertyIn(ClassProperties(), name, value);
}

void FCPanelItemStatus::ClearOwnAttributes() {
  m_switchName = m_currentValue = m_defaultValue = L"";
  // SetModes takes the four modes together, so the position modes are handed back unchanged.
  SetModes(m_nPositionXMode, m_nPositionYMode, kResizeFollow, kResizeFollow);
  m_cases.clear();
}

void FCPanelItemStatus::ResetAttributes() {
  FCPanelItemComposite::ResetAttributes();
  ClearOwnAttributes();
}

void FCPanelItemStatus::LoadAttributes(FCAttrNode* node) {
  LoadBaseAttributes(node);
  const FCAttrAccessor attributes(node);
  attributes.GetString(kSwitch, &m_switchName);
  attributes.GetString(kDefault, &m_defaultValue);
  // This replaces the width and height just read, and comes before the children, which may take
  // their size from this item.
  if (const FCPanelItemBase* parent = GetParentItem()) SetSize(parent->GetWidth(), parent->GetHeight());
  ForEachChildElement(*node, [this](FCAttrNode& element) {
    if (FCSameText(ElementName(element), kCaseElement))
      LoadCase(&element);
    else
      LoadChild(&element);
  });
  // Selected last, since the lookup needs the cases entered above.
  if (m_defaultValue.length()) SelectCase(m_defaultValue);
}

FCPanelItemBase* FCPanelItemStatus::LoadChild(FCAttrNode* element) {
  std::unique_ptr<FCPanelItemBase> child(GetPanelItemFactory()->CreateItem(GetHostWnd(), element));
  if (!child) return nullptr;
  FCPanelItemBase* item = child.release();
  AddChild(item);
  item->LoadAttributes(element);
  return item;
}

void FCPanelItemStatus::LoadCase(FCAttrNode* element) {
  _bstr_t status(L"");
  FCAttrAccessor(element).GetString(kStatus, &status);
  // Returning here leaves the case's child elements uncreated, not merely hidden.
  if (!status.length()) return;
  FCPanelItemList items;
  ForEachChildElement(*element, [this, &items](FCAttrNode& child) {
    if (FCPanelItemBase* item = LoadChild(&child)) items.push_back(item);
  });
  // emplace does not replace an entry, which is what leaves a value with the first case that lists
  // it.
  for (const _bstr_t& value : SplitCaseValues(status)) m_cases.emplace(value, items);
}

void FCPanelItemStatus::SelectCase(const _bstr_t& value) {
  if (FCSameText(value, m_currentValue)) return;
  // The map's keys are never null texts; a null value looks up "".
  const CaseMap::const_iterator selected = m_cases.find(_bstr_t(FCTextOf(value)));
  if (selected == m_cases.end()) return;
  // Hiding comes before showing: with "off,paused" the same items stand under both values, and in
  // the other order the "paused" entry would hide again what selecting "off" had shown.
  for (const auto& entry : m_cases)
    for (FCPanelItemBase* item : entry.second) item->SetShow(0);
  for (FCPanelItemBase* item : selected->second) item->SetShow(1);
  m_currentValue = value;
}

BOOL FCPanelItemStatus::GetSwitchValue(const _bstr_t& name, _bstr_t* value) {
  if (!FCSameText(name, m_switchName)) return FALSE;
  *value = m_currentValue;
  return TRUE;
}

void FCPanelItemStatus::SetSwitchValue(const _bstr_t& name, const _bstr_t& value) {
  if (FCSameText(name, m_switchName)) SelectCase(value);
  FCPanelItemComposite::SetSwitchValue(name, value);
}
