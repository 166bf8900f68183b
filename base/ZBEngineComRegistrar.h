#pragma once
// Registration of the scan engine's COM servers in the program folder.
#include <windows.h>

// Loads the DLL at `path` and runs its DllRegisterServer (`registerServer` non-zero) or
// DllUnregisterServer; true when the export exists and answers a success HRESULT.
bool CallDllRegistration(const wchar_t* path, BOOL registerServer);

// Registers (1) the engine's COM servers whose classes are not registered, and names the
// engine's "scan" service after the product; or unregisters (0) those registered from the
// program folder. Failures are skipped; answers the status of the last step (0 = none failed).
DWORD EngineComRegistrar(BOOL registerServers);
