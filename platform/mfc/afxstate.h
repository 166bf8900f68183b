// The module state of the MFC subset: what MFC keeps per module (program or DLL).
//
// The library is linked statically, so every module that links it has a state of its own, as
// MFC's static libraries do: a DLL's resource handle is the DLL, a program's the program. The
// fields are set while the module starts (AfxWinInit, the application object's constructor)
// and read afterwards; a program that changes them does so before it starts threads.
//
// What MFC keeps per thread (the window and GDI handle maps, the window being created) belongs
// to the window layer (zyn_mfc_window).
#pragma once

#include <windows.h>

class CWinApp;

struct AFX_MODULE_STATE {
  HINSTANCE m_hCurrentInstanceHandle;   // the module's own instance handle
  HINSTANCE m_hCurrentResourceHandle;   // where resources are looked up (AfxGetResourceHandle)
  CWinApp* m_pCurrentWinApp;            // the module's one application object, or null
};

AFX_MODULE_STATE* AfxGetModuleState();

// The module that linked the library (its instance handle).
HINSTANCE AfxGetInstanceHandle();
