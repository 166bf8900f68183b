#pragma once
// FCPanelItemStatus (element "status"): a composite that shows one group of its children at a
// time, chosen by the value of a named switch. Its children are grouped by "case" elements,
// each listing the switch values it stands for, separated by ",":
//
//   <status switch="state" default="on">
//     <case status="on"><icon .../></case>
//     <case status="off,,paused"><icon .../></case>     (values "off", "" and "paused")
//     <string_item .../>                                (an ordinary child: always shown)
//   </status>
//
// The window or list hands switch values down the tree (SetSwitchValue), or code sets the
// "status" property. A value that no case lists changes nothing; a value listed by two cases
// belongs to the first. Selecting hides the items of every case and shows those of the
// selected one; until the first selection every case item shows as its own "show" says.
#include <map>
#include <vector>

#include "FCPanelItemComposite.h"

class FCPanelItemStatus : public FCPanelItemComposite {
 public:
  static constexpr const wchar_t* kElementName = L"status";
  static constexpr const wchar_t* kCaseElement = L"case";
  static constexpr const wchar_t* kSwitch = L"switch";
  static constexpr const wchar_t* kStatus = L"status";
  static constexpr const wchar_t* kDefault = L"default";

  explicit FCPanelItemStatus(CWnd* host);
  ~FCPanelItemStatus() override;

  // The base attributes, "switch" and "default"; the parent's size when there is a parent;
  // then the children, case by case; then the default value selected when it is not empty.
  void LoadAttributes(FCAttrNode* node) override;
  // The base reset, the three strings empty, both resize modes 0 and no cases (the items stay
  // children).
  void ResetAttributes() override;
  // The current value for the item's own switch name; else 0 (children are not asked).
  BOOL GetSwitchValue(const _bstr_t& name, _bstr_t* value) override;
  // SelectCase for the item's own switch name, then the value passed to every child.
  void SetSwitchValue(const _bstr_t& name, const _bstr_t& value) override;
  // The base names, "switch", "status" (set: SelectCase) and "default".
  BOOL SetProperty(const _bstr_t& name, const VARIANT& value) override;
  BOOL GetProperty(const _bstr_t& name, VARIANT* value) override;

  // Nothing for the current value or one without a case; else the case's items shown and
  // every other case item hidden, and the value made current.
  void SelectCase(const _bstr_t& value);

  const _bstr_t& GetSwitchName() const { return m_switchName; }
  void SetSwitchName(const _bstr_t& name) { m_switchName = name; }
  const _bstr_t& GetCurrentValue() const { return m_currentValue; }
  const _bstr_t& GetDefaultValue() const { return m_defaultValue; }
  void SetDefaultValue(const _bstr_t& value) { m_defaultValue = value; }

 private:
  typedef std::map<_bstr_t, FCPanelItemList> CaseMap;

  void ClearOwnAttributes();
  // One child element: an item appended and loaded, as the composite loads its children.
  FCPanelItemBase* LoadChild(FCAttrNode* element);
  // A "case" element: its items loaded, then entered under each of its values not taken yet.
  void LoadCase(FCAttrNode* element);
  static FCPropertyMap& ClassProperties();

  CaseMap m_cases;
  _bstr_t m_switchName;
  _bstr_t m_currentValue;
  _bstr_t m_defaultValue;
};

// The values of a case's "status" text: split at every ",", an empty piece between two commas
// kept, an empty piece at the end dropped ("a,,b," gives "a", "", "b"; "" gives nothing).
std::vector<_bstr_t> SplitCaseValues(const _bstr_t& text);
