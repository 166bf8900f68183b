// The engine vendor's scan engine, stand-in: so far only its COM self-registration.
#include <windows.h>

#include "InprocServerRegistration.h"

namespace {

const wchar_t kClassId[] = L"{65416821-217D-44BD-9C61-F53398FB1B46}";
HMODULE g_module;

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer()
{
    return RegisterInprocServer(g_module, kClassId);
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer()
{
    return UnregisterInprocServer(kClassId);
}
