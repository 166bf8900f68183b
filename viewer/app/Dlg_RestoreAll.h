// Restores every item to its former place on a worker, with a progress bar, a stop button that
// asks first, and a summary of successes and failures. Rows of restored items go as the worker
// reports them; the worker itself never touches the windows or the list.
#pragma once

#include <memory>

#include "QuarantineItem.h"
#include "QuarantineStore.h"
#include "RestoreAllJob.h"
#include "RidadDialog.h"

class CRidadListCtrl;

class CDlg_RestoreAll : public CRidadDialog, public IRestoreAllView {
 public:
  // The list is the parent window.
  CDlg_RestoreAll(const QuarantineItems& items, CRidadListCtrl& list, QuarantineStore& store, CWnd* pParent);
  ~CDlg_RestoreAll() override;

  // IRestoreAllView, on the window thread.
  void OnRestoreAllBegin(int count) override;
  void OnRestoreAllProgress(const QuarantineItem& item) override;
  void OnItemRestored(const QuarantineItem& item) override;
  void OnRestoreAllFinished(int successes, int failures) override;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  // Cancel, Escape and the window's close: the stop question while the worker runs.
  void OnCancel() override;
  afx_msg void OnStart();
  afx_msg void OnStop();
  afx_msg void OnClose();
  afx_msg void OnFinish();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowSummary(int successes, int failures);

  const QuarantineItems& m_items;
  CRidadListCtrl& m_list;
  QuarantineStore& m_store;
  std::unique_ptr<RestoreAllJob> m_job;
  int m_bAddToTrustList = 1;
};
