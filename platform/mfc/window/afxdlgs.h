// CFileDialog: the system's open and save file dialogs (explorer style), modal over the owner
// that CDialog::DoModal would choose.
#pragma once

#include "afxwin.h"

#include <commdlg.h>

class CFileDialog : public CDialog {
 public:
  // lpszFilter pairs texts and patterns separated by "|" and ends with "||", as
  // L"文本文件 (*.txt)|*.txt||". The caller may set m_ofn's other fields (lpstrInitialDir,
  // lpstrTitle) before DoModal.
  explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr);

  // IDOK when the user chose a file, else IDCANCEL.
  int DoModal() override;

  // The chosen file: its full path, its name with and without the extension, the extension.
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileTitle() const;
  CString GetFileExt() const;
  BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }

  OPENFILENAMEW m_ofn;

 protected:
  BOOL m_bOpenFileDialog;
  CString m_strFilter;   // the filter with "|" turned into NULs
  CString m_strDefExt;
  wchar_t m_szFileName[MAX_PATH];
  wchar_t m_szFileTitle[MAX_PATH];
};
