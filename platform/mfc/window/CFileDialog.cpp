/*
 * Shows the system's open or save dialog and takes the chosen path apart. The constructor fills
 * one structure that points into the object's own buffers and strings, so these must stay in place
 * until DoModal is done. The getters all start from the path in that structure.
 */
#include "afxdlgs.h"

#include "afximpl.h"

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : CDialog(), m_ofn(), m_bOpenFileDialog(bOpenFileDialog), m_strDefExt(lpszDefExt), m_szFileName(), m_szFileTitle() {
  m_pParentWnd = pParentWnd;
  m_ofn.lStructSize = sizeof(m_ofn);
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = MAX_PATH;
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = MAX_PATH;
  m_ofn.lpstrDefExt = lpszDefExt ? static_cast<LPCTSTR>(m_strDefExt) : nullptr;
  m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLESIZING;
  if (lpszFileName) ::lstrcpynW(m_szFileName, lpszFileName, MAX_PATH);
  if (lpszFilter) {
    m_strFilter = lpszFilter;
    // "Text|*.txt||" becomes null-separated strings closed by an empty one. The pointer is taken
    // after Replace, which may move the text.
    m_strFilter.Replace(L'|', L'\0');
    m_ofn.lpstrFilter = m_strFilter;
  }
}

int CFileDialog::DoModal() {
  // The system's dialog disables its owner itself.
  m_ofn.hwndOwner = AfxGetSafeOwner(AfxGetSafeHwnd(m_pParentWnd), nullptr);
  HWND focus = ::GetFocus();
  BOOL chosen = m_bOpenFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
  if (::IsWindow(focus)) ::SetFocus(focus);
  return chosen ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return m_ofn.lpstrFile; }

CString CFileDialog::GetFileName() const {
  CString path = GetPathName();
  return path.Mid(path.ReverseFind(L'\\') + 1);
}

// Cuts at the last dot: "a.tar.gz" gives "a.tar", while GetFileExt gives "gz" without the dot.
CString CFileDialog::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind(L'.');
  return dot >= 0 ? name.Left(dot) : name;
}

CString CFileDialog::GetFileExt() const {
  CString name = GetFileName();
  int dot = name.ReverseFind(L'.');
  return dot >= 0 ? name.Mid(dot + 1) : CString();
}
