#pragma once
// HKEY_CLASSES_ROOT\CLSID\<clsid>\InprocServer32 for a DLL that serves one COM class.
#include <windows.h>

// Writes the class key with the module's full path as the server; S_OK or an error HRESULT.
HRESULT RegisterInprocServer(HMODULE module, const wchar_t* clsid);
// Removes the class key and everything below it; S_OK also when it was not there.
HRESULT UnregisterInprocServer(const wchar_t* clsid);

// The class id of the DLL that links this library: each such DLL defines it, and the library's
// DllRegisterServer and DllUnregisterServer, which the DLL exports, register that class.
const wchar_t* InprocServerClassId();
