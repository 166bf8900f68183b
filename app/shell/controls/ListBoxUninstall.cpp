/*
 * Loads attributes only for messages from this thread, where the element pointer is valid.
 */
#include "ListBoxUninstall.h"

#include "ControlSupport.h"

void CListBoxUninstall::LoadAttributes(FCAttrNode* node) {
  if (IsOwnThreadMessage()) FCPanelListBox::LoadAttributes(node);
}
