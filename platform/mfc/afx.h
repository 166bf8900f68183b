// The suite's own subset of the MFC 4.2 class library (Unicode only: TCHAR is wchar_t), with
// MFC's names and behaviour for what the programs use. Include this umbrella header, or the
// part headers directly:
//   afxstr.h    CString, and the module resource handle that CString::LoadString reads
//   afxexcpt.h  CException, CFileException (thrown by pointer, released with Delete())
//   afxfile.h   CFile, CStdioFile (ANSI text lines), CFileFind
//   afxmt.h     CSyncObject, CCriticalSection, CSingleLock (not included here, as in MFC)
// Window, dialog and GDI classes belong in afxwin.h when the programs need them; that header
// will include this one.
#pragma once

#include "afxstr.h"
#include "afxexcpt.h"
#include "afxfile.h"
