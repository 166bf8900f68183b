// Zynrp.exe: the real-time protection service.
#include <windows.h>

#include "ServiceHost.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) { return ServiceEntry(GetCommandLineW()); }
