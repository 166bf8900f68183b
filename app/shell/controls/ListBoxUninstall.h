#pragma once
// CListBoxUninstall (control type "listbox_uninstall"): the skinned list box of the
// other-antivirus uninstall dialog, under a type of its own.
#include "FCPanelListBox.h"

class CListBoxUninstall : public FCPanelListBox {
 public:
  CListBoxUninstall() = default;

  // "listbox_uninstall".
  static _bstr_t GetTypeName() { return _bstr_t(L"listbox_uninstall"); }

  // The list box's attributes (from this thread only).
  void LoadAttributes(FCAttrNode* node) override;
};
