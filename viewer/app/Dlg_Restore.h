// Restores one item to a folder the user chooses (the item's former folder to start with) and,
// when ticked, puts the restored file on the trusted list. A missing folder or a refusal of the
// store is told in a box, and the dialog stays open; a restored item loses its row.
#pragma once

#include "QuarantineItem.h"
#include "QuarantineStore.h"
#include "RidadDialog.h"

class CRidadListCtrl;

class CDlg_Restore : public CRidadDialog {
 public:
  // The list is the parent window; it loses the item's row when the item came back.
  CDlg_Restore(QuarantineStore& store, const QuarantineItem& item, CRidadListCtrl* list);

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  afx_msg void OnBrowse();
  DECLARE_MESSAGE_MAP()

 private:
  CRidadListCtrl* m_pList;
  QuarantineStore& m_store;
  CString m_strFolder;
  CString m_strFileName;
  const QuarantineItem m_item;
  int m_bAddToTrustList = 1;
};
