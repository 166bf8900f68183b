// The service's quarantine adapter: the store handle of the quarantine-store folder with the two
// operations the service needs, storing a copy of a file and removing an item again. Calls are
// serialised, so that one thread's reopening of the store never closes the handle another
// thread is using.
//
// The service takes over only a store folder that LocalSystem or the Administrators own and that
// is no reparse point: one a user made in advance (or a link placed there) is moved aside, the
// link itself and never what it points to, and the store makes its own.
#pragma once

#include <SectionMgr.h>
#include <afx.h>
#include <afxmt.h>

class CServiceSectionMgr : public CSectionMgr {
 public:
  // Result codes of Add.
  enum : int {
    kAdded = 0,
    kStoreRefused = -100,  // the store refused the file for another reason
    kTooLarge = -200,      // the file is larger than kMostBytes
    kStoreUnavailable = -201,
    kDiskFull = -202,
    kFileMissing = -203,
  };
  static constexpr ULONGLONG kMostBytes = 104857600;

  explicit CServiceSectionMgr(LPCWSTR folderName = L"ZynRec") : CSectionMgr(folderName) {}

  BOOL Open();
  // Stores a copy of the file (the caller removes the file itself); on kAdded `name` holds the
  // item's name inside the store. The second path and the number are not used.
  int Add(LPCWSTR path, LPCWSTR secondPath, DWORD number, LPCWSTR source, LPCWSTR threat, CString& name);
  // The same for a file held open for reading: the copy is what the handle reads, `path` its
  // former place.
  int AddFile(HANDLE file, LPCWSTR path, LPCWSTR source, LPCWSTR threat, CString& name);
  // What the store answers for removing the item; 0 when the store cannot be opened.
  BOOL DeleteItem(LPCWSTR name);

  // The path as the quarantine record can carry it: the path itself when it fits, else its short
  // form when that fits; empty when the record cannot name the file.
  static CString RecordablePath(LPCWSTR path);

 protected:
  // Whether the owner of the store folder held open (READ_CONTROL) is one the service takes:
  // LocalSystem, the Administrators or the service's own account. The tests' seam, as Wine keeps
  // no owners of files.
  virtual bool HasOwnOwner(HANDLE folder) const;
  // Gives the folder, or the link itself (as Windows moves a reparse point), the new name. The
  // tests' seam, as Wine moves what a link points to.
  virtual bool MoveFolder(const CString& folder, const CString& target) const;

 private:
  enum class FolderState { kAbsent, kOwn, kForeign };
  FolderState StateOf(const CString& folder) const;
  // Opens the store when its folder disappeared or no store is open; false without a store.
  bool EnsureStore();
  // The store opened on a folder of the service's own (see above).
  BOOL OpenOwnFolder();
  // Moves a store folder that a user could have made aside (as "<folder>.foreign-<time>"); false
  // when it stays in the way.
  bool MoveAsideForeignFolder(const CString& folder) const;
  // Stores the file (from the handle when one is given, else from the path).
  int Store(LPCWSTR path, HANDLE file, LPCWSTR source, LPCWSTR threat, CString& name);

  CCriticalSection m_lock;  // serialises the calls into the store and its reopening
};
