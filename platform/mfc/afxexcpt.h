// MFC's exception objects. They are thrown by pointer (`throw new CFileException(...)`) and the
// catcher releases them with Delete():
//   try { file.Write(data, size); } catch (CFileException* e) { e->Delete(); }
#pragma once

#include "afxstr.h"

class CException {
 public:
  virtual ~CException() = default;
  // Frees the object when it was made on the heap to be thrown (the normal case).
  void Delete();

 protected:
  explicit CException(BOOL autoDelete = TRUE) : m_bAutoDelete(autoDelete) {}

 public:
  BOOL m_bAutoDelete;
};

class CFileException : public CException {
 public:
  enum {
    none,
    generic,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile
  };

  explicit CFileException(int cause = none, LONG osError = -1, LPCTSTR fileName = nullptr);

  // The cause for a Win32 error code (generic for codes without a closer cause).
  static int OsErrorToException(LONG osError);
  // Throw a heap CFileException for the Win32 error code.
  [[noreturn]] static void ThrowOsError(LONG osError, LPCTSTR fileName = nullptr);

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};
