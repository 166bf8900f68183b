/*
 * Lists the entries that match a pattern, reading one entry ahead. FindFile fetches the first
 * entry into m_next, and each FindNextFile moves it to m_current, which the getters describe, so
 * FindNextFile must be called once before they give anything.
 */
#include "afxfile.h"

#include <algorithm>
#include <cwchar>

CFileFind::CFileFind()
    : m_hFind(INVALID_HANDLE_VALUE), m_haveNext(false), m_haveCurrent(false), m_next(), m_current() {}

CFileFind::~CFileFind() { Close(); }

void CFileFind::Close() {
  if (m_hFind != INVALID_HANDLE_VALUE) ::FindClose(m_hFind);
  m_hFind = INVALID_HANDLE_VALUE;
  m_haveNext = m_haveCurrent = false;
  m_root.Empty();
}

// The second argument is ignored. A null pattern matches everything.
BOOL CFileFind::FindFile(LPCTSTR pattern, DWORD) {
  Close();
  if (!pattern) pattern = L"*.*";
  m_hFind = ::FindFirstFileW(pattern, &m_next);
  if (m_hFind == INVALID_HANDLE_VALUE) return FALSE;
  m_haveNext = true;

  // The folder of the pattern as a full path, as MFC reports entries.
  DWORD size = ::GetFullPathNameW(pattern, 0, nullptr, nullptr);
  CString full;
  if (size > 0) {
    DWORD length = ::GetFullPathNameW(pattern, size, full.GetBuffer(static_cast<int>(size)), nullptr);
    // A length below the size is success; otherwise the text is emptied and the pattern itself is
    // used.
    full.ReleaseBuffer(length < size ? static_cast<int>(length) : 0);
  }
  if (full.IsEmpty()) full = pattern;
  // For C:\data\*.txt the last slash is at 7, so the root is the first 8 characters, C:\data\.
  // With no slash, -1 + 1 gives an empty root.
  int slash = (std::max)(full.ReverseFind(L'\\'), full.ReverseFind(L'/'));
  m_root = full.Left(slash + 1);
  return TRUE;
}

// FALSE means that no entry follows, not that the current one is invalid. With two files the calls
// return TRUE, then FALSE, and the second file must still be handled.
BOOL CFileFind::FindNextFile() {
  if (!m_haveNext) return FALSE;
  m_current = m_next;
  m_haveCurrent = true;
  m_haveNext = ::FindNextFileW(m_hFind, &m_next) != FALSE;
  return m_haveNext;
}

CString CFileFind::GetFileName() const {
  return m_haveCurrent ? CString(m_current.cFileName) : CString();
}

CString CFileFind::GetFilePath() const {
  return m_haveCurrent ? m_root + m_current.cFileName : CString();
}

ULONGLONG CFileFind::GetLength() const {
  if (!m_haveCurrent) return 0;
  return (static_cast<ULONGLONG>(m_current.nFileSizeHigh) << 32) | m_current.nFileSizeLow;
}

BOOL CFileFind::MatchesMask(DWORD mask) const {
  return m_haveCurrent && (m_current.dwFileAttributes & mask) != 0;
}

BOOL CFileFind::IsDots() const {
  return IsDirectory() && (wcscmp(m_current.cFileName, L".") == 0 || wcscmp(m_current.cFileName, L"..") == 0);
}
