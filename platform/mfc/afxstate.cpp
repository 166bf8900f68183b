// The module state the MFC subset keeps: the module that holds the string resources.
#include "afxstr.h"

#include <atomic>

namespace {
std::atomic<HINSTANCE> g_resourceModule{nullptr};
}

HINSTANCE AfxGetResourceHandle() {
  HINSTANCE module = g_resourceModule.load();
  return module ? module : ::GetModuleHandleW(nullptr);
}

void AfxSetResourceHandle(HINSTANCE module) { g_resourceModule.store(module); }
