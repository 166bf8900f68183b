// The viewer's main window "Zyn杀毒文件恢复区" (skin file Ridad.xml): the quarantine list in the
// skin's placeholder, a search box with find-next, restore-all and empty-all, and the caption's
// minimise and close. While the store is read it shows only the growing count; the search and
// the buttons appear once there are rows, and go again with the last row.
#pragma once

#include "RidadDialog.h"
#include "RidadListCtrl.h"

class CDlg_RidadMain : public CRidadDialog, public IRidadListHost {
 public:
  // The list is built here, so the store is read before the window exists.
  explicit CDlg_RidadMain(CWnd* pParent, IStowbinLib& library = IStowbinLib::Default());

  CRidadListCtrl& List() { return m_list; }

  // IRidadListHost.
  void ShowLoadingCount(int count) override;
  void EndLoading() override;
  void ShowListControls(bool hasItems) override;

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnCustomDrawList(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnEmptyAll();
  afx_msg void OnBringToFront();
  afx_msg void OnMinimize();
  afx_msg void OnFindNext();
  afx_msg void OnSearchChange();
  afx_msg void OnRestoreAll();
  DECLARE_MESSAGE_MAP()

 private:
  CString SearchText() const;

  CRidadListCtrl m_list;
  int m_nFoundRow = -1;  // the row of the last search hit, -1 after a search that found nothing
};
