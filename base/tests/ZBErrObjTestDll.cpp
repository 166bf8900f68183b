// A DLL that carries its own copy of the ZB library, for the test of the registry shared by
// the modules of one process.
#include "ZBErrObj.h"
#include "ZBErrorRegistry.h"

extern "C" __declspec(dllexport) void ZBTestDllRaise(LONG code, const wchar_t* text) {
  ZBCallBoundary([&] { ZB_THROW_APP(code, L"%ls", text); });
}

extern "C" __declspec(dllexport) THREADERRORTYPE ZBTestDllRead(LONG* code, wchar_t* text) {
  return ZBGetLastErrorText(code, text);
}

extern "C" __declspec(dllexport) void* ZBTestDllRegistry() { return ZBErrorRegistry::Current(); }
