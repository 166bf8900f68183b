// Asks once before the whole quarantine store is emptied: OK (IDOK) empties it, cancel keeps it.
#pragma once

#include "RidadDialog.h"

class CDlg_DropConfirm : public CRidadDialog {
 public:
  explicit CDlg_DropConfirm(CWnd* pParent);

 protected:
  BOOL OnInitDialog() override;
};
