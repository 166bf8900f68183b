// The self-registration exports of a DLL that serves one COM class (named in its .def file).
#include "InprocServerRegistration.h"

// The image this object is linked into: the DLL that exports the functions below.
extern "C" IMAGE_DOS_HEADER __ImageBase;

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  return RegisterInprocServer(reinterpret_cast<HMODULE>(&__ImageBase), InprocServerClassId());
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  return UnregisterInprocServer(InprocServerClassId());
}
