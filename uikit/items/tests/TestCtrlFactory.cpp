/*
 * Turns a control's type name into a window: Create compares the name with four known types, and
 * each match hands FCCreateSkinnedControl a lambda that creates the window, while other names go
 * to the base factory.
 */
#include "TestCtrlFactory.h"

#include <memory>

namespace uikittest {

CWnd* TestCtrlFactory::Create(FCAttrNode* node, const RECT& rect, CWnd* parent, const _bstr_t& type, int id) {
  if (type == _bstr_t(kStaticType))
    return FCCreateSkinnedControl<TestStatic>(
        node, [&](TestStatic* control) { return control->Create(L"", kStaticStyle, rect, parent, id); });
  if (type == _bstr_t(kEditType))
    return FCCreateSkinnedControl<TestEdit>(node, [&](TestEdit* control) {
      return control->CreateEx(WS_EX_STATICEDGE, L"EDIT", L"", kEditStyle, rect, parent, id);
    });
  if (type == _bstr_t(kListCtrlType))
    return FCCreateSkinnedControl<FCPanelListCtrl>(node, [&](FCPanelListCtrl* list) {
      // A failed creation returns before the extended style is touched, as setting that needs the
      // list's window.
      if (!list->Create(kListCtrlStyle, rect, parent, id)) return FALSE;
      list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
      return TRUE;
    });
  if (type == _bstr_t(kListBoxType))
    return FCCreateSkinnedControl<FCPanelListBox>(
        node, [&](FCPanelListBox* list) { return list->Create(kListBoxStyle, rect, parent, id); });
  return FCPanelItemWIN32Ctrl::CtrlFactory::Create(node, rect, parent, type, id);
}

void InstallTestCtrlFactory() { SetCtrlFactory(std::make_unique<TestCtrlFactory>()); }

}  // namespace uikittest
