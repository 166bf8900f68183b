// The suite's own subset of the MFC 4.2 class library (Unicode only: TCHAR is wchar_t), with
// MFC's names and behaviour for what the programs use. Include this umbrella header, or the
// part headers directly:
//   afxobj.h    CObject, the root class, and the decision on runtime classes (C++ RTTI)
//   afxstate.h  the module state (instance and resource handles, the application object)
//   afxstr.h    CString, the resource handle that CString::LoadString reads, stock prompts
//   afxexcpt.h  CException and its family: CFileException, CMemoryException,
//               CNotSupportedException, CUserException (thrown by pointer, released with Delete())
//   afxres.h    resource ids (IDC_STATIC, the framework's prompts), also for resource scripts
//   afxfile.h   CFile, CStdioFile (ANSI text lines), CFileFind
//   afxmt.h     CSyncObject, CCriticalSection, CSingleLock (not included here, as in MFC)
// The window layer (afxwin.h, afxcmn.h, afxdlgs.h, afxext.h) is a library of its own,
// zyn_mfc_window, so that programs without windows (the service) link none of it.
#pragma once

#include "afxobj.h"
#include "afxres.h"
#include "afxstate.h"
#include "afxstr.h"
#include "afxexcpt.h"
#include "afxfile.h"
