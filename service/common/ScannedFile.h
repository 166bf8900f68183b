// The file a detection names, held open so that what the service does to it (the quarantine
// copy, disinfection, deletion) reaches that object and no other. It is opened once, without
// following a reparse point at its end, and kept only when no folder on its path is a reparse
// point and the system names the opened object by the path that was scanned: a folder replaced
// by a link meanwhile leads to another file, which is left alone. Paths of any length are taken
// whole (in their long-path form).
#pragma once

#include <afx.h>

#include "ZynHandle.h"

class CScannedFile {
 public:
  enum Result {
    kOpened,     // held for reading, writing and deletion
    kReadOnly,   // held for reading only: another process holds it without sharing deletion or writing
    kInUse,      // cannot be read: another process holds it without sharing, or no right to read
    kMissing,
    kElsewhere,  // the path leads through a reparse point, or the opened object has another name
  };

  explicit CScannedFile(const CString& path) : m_path(path) {}
  ~CScannedFile() { Close(); }
  CScannedFile(const CScannedFile&) = delete;
  CScannedFile& operator=(const CScannedFile&) = delete;

  Result Open();
  HANDLE Handle() const { return m_file.Get(); }
  const CString& Path() const { return m_path; }
  bool CanWrite() const { return m_file.IsValid() && m_writable; }
  // The attributes the file had when it was opened.
  DWORD Attributes() const { return m_attributes; }
  // Through the handle; false when they could not be set.
  bool SetAttributes(DWORD attributes);
  // Marks the file for deletion through the handle (its attributes cleared first) and lets it go;
  // true when it is gone or goes with the last handle another process holds.
  bool Delete();
  // Lets the file go; attributes changed through it are given back unless it was deleted.
  void Close();

  // The path as the file functions take it whatever its length: "\\?\" before an absolute path
  // ("\\?\UNC\" for a share); other paths as they are.
  static CString LongPathForm(const CString& path);
  // For a file that cannot be opened (the forced-delete road): true when no folder of the path is a
  // reparse point and the folder holding the file is, as the system names it, the one in the path.
  static bool IsFolderDirect(const CString& path);
  static bool Exists(const CString& path);

 private:
  const CString m_path;
  ZynKernelHandle m_file;
  bool m_writable = false;
  bool m_deletable = false;
  bool m_restore = false;  // the attributes were changed through the handle
  DWORD m_attributes = 0;
};
