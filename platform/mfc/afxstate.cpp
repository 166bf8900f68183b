// The module state. Each module that links the library has its own copy of this file's data.
#include "afxstate.h"

#include "afxstr.h"

// The linker's symbol at the start of the module that this code is linked into.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

HINSTANCE ThisModule() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

}  // namespace

// Made on first use, so that the application object's constructor (a static object of some
// other file) finds it ready.
AFX_MODULE_STATE* AfxGetModuleState() {
  static AFX_MODULE_STATE state = {ThisModule(), ThisModule(), nullptr};
  return &state;
}

HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }

HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }

void AfxSetResourceHandle(HINSTANCE module) {
  AfxGetModuleState()->m_hCurrentResourceHandle = module ? module : ThisModule();
}
