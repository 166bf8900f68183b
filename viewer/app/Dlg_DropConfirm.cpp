/*
 * Sets up the confirmation dialog with its skin section; the base class handles its buttons.
 */
#include "Dlg_DropConfirm.h"

#include "resource.h"

CDlg_DropConfirm::CDlg_DropConfirm(CWnd* pParent)
    : CRidadDialog(IDD_DROP_CONFIRM, L"section_drop_confirm.xml", pParent) {}

BOOL CDlg_DropConfirm::OnInitDialog() {
  CRidadDialog::OnInitDialog();
  return InitDialogWindow(true);
}
