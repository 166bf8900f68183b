/*
 * Turns a text item into a link by changing its defaults: underlined, link coloured, auto-fitted,
 * with a hand cursor. Construction and reset both apply them after the text class has set its own
 * values, and a clone receives the source's text attributes on top.
 */
#include "FCPanelItemLink.h"

namespace {

const BOOL kRegistered =
    GetPanelItemFactory()->RegisterCreator(FCPanelItemLink::kElementName, FCCreatePanelItem<FCPanelItemLink>);

}  // namespace

FCPanelItemLink::FCPanelItemLink(CWnd* host) : FCPanelItemText(host) {
  FCPropertyMap& map = ClassProperties();
  // Filled once, by the first link, into a map of its own.
  if (map.IsEmpty()) RegisterTextProperties(&map);
  ApplyLinkDefaults();
}

FCPanelItemLink::~FCPanelItemLink() = default;

FCPropertyMap& FCPanelItemLink::ClassProperties() {
  static FCPropertyMap map;
  return map;
}

BOOL FCPanelItemLink::SetProperty(const _bstr_t& name, const VARIANT& value) {
  return SetPropertyIn(ClassProperties(), name, value);
}

BOOL FCPanelItemLink::GetProperty(const _bstr_t& name, VARIANT* value) {
  return GetPropertyIn(ClassProperties(), name, value);
}

void FCPanelItemLink::ApplyLinkDefaults() {
  SetUnderline(TRUE);
  SetTextColor(kLinkColor);
  SetAutoFit(1);
  SetCursor(kHandCursor);
}

void FCPanelItemLink::ResetAttributes() {
  // Must come first, or the text reset could undo the link defaults.
  FCPanelItemText::ResetAttributes();
  ApplyLinkDefaults();
}

std::unique_ptr<FCPanelItemBase> FCPanelItemLink::Clone(CWnd* host, FCAttrNode*) const {
  std::unique_ptr<FCPanelItemLink> clone(new FCPanelItemLink(host));
  CopyTextAttributes(clone.get());
  clone->AttachTo(host);
  return clone;
}
