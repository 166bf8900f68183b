/*
 * Runs one restore-all job and shows its state by swapping controls: the trust tick before, the
 * panel, progress and stop button during, the finish button and summary after. OnStart makes the
 * job, whose worker then reports through the OnRestoreAll methods. The summary is reached on two
 * paths: OnRestoreAllFinished after a full run, or OnStop after a confirmed cancel.
 */
#include "Dlg_RestoreAll.h"

#include "RidadListCtrl.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CDlg_RestoreAll, CRidadDialog)
  ON_BN_CLICKED(IDC_RESTORE_ALL_START, OnStart)
  ON_BN_CLICKED(IDC_RESTORE_ALL_STOP, OnStop)
  ON_BN_CLICKED(IDC_RESTORE_ALL_CLOSE, OnClose)
  ON_BN_CLICKED(IDC_RESTORE_ALL_FINISH, OnFinish)
END_MESSAGE_MAP()

CDlg_RestoreAll::CDlg_RestoreAll(const QuarantineItems& items, CRidadListCtrl& list, QuarantineStore& store,
                                 CWnd* pParent)
    : CRidadDialog(IDD_RESTORE_ALL, L"section_restore_all.xml", pParent),
      m_items(items),
      m_list(list),
      m_store(store) {}

// A worker still running is stopped and waited for by the job.
CDlg_RestoreAll::~CDlg_RestoreAll() = default;

void CDlg_RestoreAll::DoDataExchange(CDataExchange* pDX) {
  CRidadDialog::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_RESTORE_ALL_TRUST, m_bAddToTrustList);
}

BOOL CDlg_RestoreAll::OnInitDialog() {
  CRidadDialog::OnInitDialog();
  InitDialogWindow(true);
  ShowControl(IDC_RESTORE_ALL_TRUST, true);
  ShowSkinItem(IDC_RESTORE_ALL_PANEL, false);
  ShowControl(IDC_RESTORE_ALL_PROGRESS, false);
  ShowControl(IDC_RESTORE_ALL_CLOSE, true);
  ShowControl(IDC_RESTORE_ALL_STOP, false);
  ShowControl(IDC_RESTORE_ALL_FINISH, false);
  UpdateData(FALSE);
  return TRUE;
}

void CDlg_RestoreAll::OnStart() {
  // The job stays in m_job after it has ended, so a dialog runs one job at most and a second start
  // does nothing.
  if (m_job) return;
  ShowControl(IDC_RESTORE_ALL_TRUST, false);
  ShowSkinItem(IDC_RESTORE_ALL_PANEL, true);
  ShowControl(IDC_RESTORE_ALL_PROGRESS, true);
  ShowControl(IDC_RESTORE_ALL_START, false);
  ShowControl(IDC_RESTORE_ALL_CLOSE, false);
  ShowControl(IDC_RESTORE_ALL_STOP, true);
  ShowControl(IDC_RESTORE_ALL_FINISH, false);
  UpdateData(TRUE);
  m_job.reset(new RestoreAllJob(m_items, m_store, *this));
  m_job->Start(m_bAddToTrustList != 0);
}

void CDlg_RestoreAll::OnStop() {
  if (!m_job || !m_job->IsStarted()) return;
  // Holds the worker while the question is open, so that no further item is started before the
  // user answers; an item already under way still completes.
  m_job->Pause();
  if (AfxMessageBox(IDS_CANCEL_RESTORE, MB_OKCANCEL) != IDOK) {
    m_job->Resume();
    return;
  }
  m_job->Cancel();
  // The failure count is final only once the worker has ended, so the wait must come before the
  // counts are read.
  m_job->WaitForEnd();
  ShowSummary(m_job->Successes(), m_job->Failures());
}

// Closing during a run asks the stop question instead. After a confirmed stop the dialog stays
// open with the summary, and the next close ends it.
void CDlg_RestoreAll::OnCancel() {
  if (m_job && m_job->IsRunning()) {
    OnStop();
    return;
  }
  CDialog::OnCancel();
}

// Needs no stop question, because OnStart hides this button before the worker runs.
void CDlg_RestoreAll::OnClose() { CDialog::OnCancel(); }

void CDlg_RestoreAll::OnFinish() { CDialog::OnOK(); }

void CDlg_RestoreAll::OnRestoreAllBegin(int count) {
  if (CWnd* progress = GetDlgItem(IDC_RESTORE_ALL_PROGRESS)) {
    // With 3 items the range is 0 to 3, and one step for each item tried fills the bar at the
    // third.
    progress->SendMessage(PBM_SETRANGE32, 0, count);
    progress->SendMessage(PBM_SETSTEP, 1);
  }
}

void CDlg_RestoreAll::OnRestoreAllProgress(const QuarantineItem& item) {
  CString text;
  text.Format(LoadText(IDS_RESTORING), static_cast<LPCTSTR>(item.formerPath));
  SetDlgItemText(IDC_RESTORE_ALL_TEXT, text);
  if (CWnd* progress = GetDlgItem(IDC_RESTORE_ALL_PROGRESS)) progress->SendMessage(PBM_STEPIT);
}

// The item comes from the job's own copy, so its row is looked up in the list at the time of the
// call.
void CDlg_RestoreAll::OnItemRestored(const QuarantineItem& item) { m_list.RemoveRow(m_list.IndexOf(item)); }

void CDlg_RestoreAll::OnRestoreAllFinished(int successes, int failures) { ShowSummary(successes, failures); }

void CDlg_RestoreAll::ShowSummary(int successes, int failures) {
  ShowSkinItem(IDC_RESTORE_ALL_PANEL, false);
  ShowControl(IDC_RESTORE_ALL_PROGRESS, false);
  ShowControl(IDC_RESTORE_ALL_STOP, false);
  ShowControl(IDC_RESTORE_ALL_FINISH, true);
  CString text;
  text.Format(LoadText(IDS_RESTORE_ALL_DONE), successes, failures);
  SetDlgItemText(IDC_RESTORE_ALL_TEXT, text);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}
