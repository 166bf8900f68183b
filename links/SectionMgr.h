// The program's handle on the quarantine store: prepares the store folder at the root of the
// Windows drive, opens and closes the store through Stowbin.dll, counts its items, and brings the
// quarantine viewer to the front or starts it.
#pragma once

#include <afx.h>

class CSectionMgr {
 public:
  // folderName is the store folder's name at the drive root; tests pass one of their own.
  explicit CSectionMgr(LPCWSTR folderName = L"ZynRec");
  virtual ~CSectionMgr();
  CSectionMgr(const CSectionMgr&) = delete;
  CSectionMgr& operator=(const CSectionMgr&) = delete;

  // Makes <Windows drive>\<name> a folder (replacing a file of that name) with the hidden and
  // system attributes; 0 when the folder could not be created.
  static BOOL PrepareStoreFolder(LPCWSTR name, CString& path);
  // <Windows drive>\<name>; empty when the Windows folder cannot be told.
  static CString StoreFolderPath(LPCWSTR name);
  BOOL Open();
  void Close();
  // The number of items in the store, opening it first when needed; 0 without a store.
  int CountItems();
  BOOL ShowViewer();
  static CString GetViewerExePath();

 protected:
  const CString& FolderName() const { return m_folderName; }

  DWORD m_hStore = 0;
  CString m_strFolder;
  CString m_strStoreFolder;

 private:
  const CString m_folderName;
};
