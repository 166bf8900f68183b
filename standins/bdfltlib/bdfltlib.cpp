// The engine vendor's filter-driver library, stand-in: so far only its COM self-registration.
#include <windows.h>

#include "InprocServerRegistration.h"

namespace {

const wchar_t kClassId[] = L"{0128F9B2-8DAB-4E2D-A999-66DD9C4C83B2}";
HMODULE g_module;

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() { return RegisterInprocServer(g_module, kClassId); }

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() { return UnregisterInprocServer(kClassId); }
