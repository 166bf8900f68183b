/*
 * Restores one quarantined item into a folder the user picks. The folder field starts with the
 * folder part of the former path, OnBrowse replaces it, and OnOK hands it to RestoreToFolder,
 * whose outcome decides whether the dialog closes. The folder and the trust tick pass between
 * controls and members through UpdateData, so both handlers read the controls before they use or
 * change the members.
 */
#include "Dlg_Restore.h"

#include <shlobj.h>

#include "QuarantineRestore.h"
#include "RidadListCtrl.h"
#include "resource.h"

namespace {

// The shell's folder browser; false when the user cancelled or the folder has no path.
bool BrowseForFolder(CWnd* owner, const CString& title, CString* folder) {
  wchar_t displayName[MAX_PATH] = {};
  BROWSEINFOW browse = {};
  browse.hwndOwner = AfxGetSafeHwnd(owner);
  browse.pszDisplayName = displayName;
  browse.lpszTitle = title;
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_NEWDIALOGSTYLE;
  // The shell allocates the item list and the caller owns it, so it is freed below whether or not
  // a path could be read from it.
  LPITEMIDLIST chosen = SHBrowseForFolderW(&browse);
  if (!chosen) return false;
  wchar_t path[MAX_PATH] = {};
  const bool read = SHGetPathFromIDListW(chosen, path) != FALSE;
  CoTaskMemFree(chosen);
  if (read) *folder = path;
  return read;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlg_Restore, CRidadDialog)
  ON_BN_CLICKED(IDC_RESTORE_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CDlg_Restore::CDlg_Restore(QuarantineStore& store, const QuarantineItem& item, CRidadListCtrl* list)
    : CRidadDialog(IDD_RESTORE, L"section_restore.xml", list),
      m_pList(list),
      m_store(store),
      m_item(item) {}

void CDlg_Restore::DoDataExchange(CDataExchange* pDX) {
  CRidadDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_RESTORE_FOLDER, m_strFolder);
  DDX_Check(pDX, IDC_RESTORE_TRUST, m_bAddToTrustList);
}

BOOL CDlg_Restore::OnInitDialog() {
  CRidadDialog::OnInitDialog();
  InitDialogWindow(true);
  if (CWnd* edit = GetDlgItem(IDC_RESTORE_FOLDER)) {
    // Nothing can be typed into the field, so the folder is either the former one or one chosen in
    // the browser.
    edit->SendMessage(EM_SETREADONLY, TRUE);
    edit->ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
  }
  const FormerPlace place = SplitFormerPath(m_item.formerPath);
  m_strFolder = place.folder;
  m_strFileName = place.fileName;
  UpdateData(FALSE);
  return TRUE;
}

void CDlg_Restore::OnBrowse() {
  CString folder;
  if (!BrowseForFolder(this, LoadText(IDS_CHOOSE_FOLDER), &folder)) return;
  // Reads the trust tick into its member first; otherwise the UpdateData(FALSE) below would put
  // the old tick back.
  UpdateData(TRUE);
  m_strFolder = folder;
  UpdateData(FALSE);
}

void CDlg_Restore::OnOK() {
  UpdateData(TRUE);
  switch (RestoreToFolder(m_store, m_item, m_strFolder, m_bAddToTrustList != 0)) {
    case RestoreOutcome::kFolderMissing:
      MessageBox(LoadText(IDS_FOLDER_MISSING), LoadText(IDS_RESTORE_FAILED), MB_ICONEXCLAMATION);
      return;
    case RestoreOutcome::kRefused:
      MessageBox(LoadText(IDS_SAVE_FAILED), LoadText(IDS_RESTORE_FAILED), MB_ICONEXCLAMATION);
      return;
    case RestoreOutcome::kRestored:
      if (m_pList) m_pList->RemoveRow(m_pList->IndexOf(m_item));
      EndDialog(IDOK);
      return;
  }
}
