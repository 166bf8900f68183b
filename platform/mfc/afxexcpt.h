// MFC's exception objects. They are thrown by pointer (`throw new CFileException(...)`, or one
// of the AfxThrow... functions) and the catcher releases them with Delete():
//   try { file.Write(data, size); } catch (CFileException* e) { e->Delete(); }
#pragma once

#include "afxobj.h"
#include "afxstr.h"

class CException : public CObject {
 public:
  // Frees the object when it was made on the heap to be thrown (the normal case).
  void Delete();

  // The text that describes the failure; FALSE when the exception has none.
  virtual BOOL GetErrorMessage(LPTSTR error, UINT maxError, PUINT helpContext = nullptr);
  // Shows the text in a message box (AfxMessageBox), or the prompt `promptId` when there is no
  // text; answers the box's result. Defined by the window layer (zyn_mfc_window): a program
  // without windows has nothing to show it in. (Not virtual, unlike MFC's, so that the core
  // library's table of virtual functions does not need the window layer; GetErrorMessage is the
  // point to customise.)
  int ReportError(UINT type = MB_OK, UINT promptId = 0);

 protected:
  explicit CException(BOOL autoDelete = TRUE) : m_bAutoDelete(autoDelete) {}

 public:
  BOOL m_bAutoDelete;
};

// An exception whose text is a stock prompt (a string resource id, see AfxLoadStockString).
class CSimpleException : public CException {
 public:
  BOOL GetErrorMessage(LPTSTR error, UINT maxError, PUINT helpContext = nullptr) override;

 protected:
  explicit CSimpleException(UINT resourceId) : m_nResourceID(resourceId) {}

  UINT m_nResourceID;
};

class CMemoryException : public CSimpleException {
 public:
  CMemoryException();
};

class CNotSupportedException : public CSimpleException {
 public:
  CNotSupportedException();
};

// A failure the user has already been told about (a data-exchange check): it has no text.
class CUserException : public CSimpleException {
 public:
  CUserException();
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowUserException();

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
