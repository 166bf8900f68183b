/*
 * Creates Rich Edit windows, whose window class exists only once its DLL is loaded. Both ways to
 * create one therefore pass through Library(), whose single load result all controls share.
 */
#include "CRichEditCtrl2.h"

namespace {

const wchar_t kLibrary[] = L"RICHED20.DLL";
const wchar_t kClass[] = L"RichEdit20W";

struct LibraryState {
  CRichEditCtrl2::LoadLibraryFunction load = ::LoadLibraryW;
  bool tried = false;
  HMODULE module = nullptr;
};

LibraryState& State() {
  static LibraryState state;
  return state;
}

}  // namespace

void CRichEditCtrl2::SetLibraryLoader(LoadLibraryFunction load) { State().load = load; }

HMODULE CRichEditCtrl2::Library() {
  LibraryState& state = State();
  if (!state.tried) {
    // Set before the load, so that a failure counts as the one attempt too.
    state.tried = true;
    state.module = state.load(kLibrary);
  }
  return state.module;
}

CRichEditCtrl2::~CRichEditCtrl2() { DestroyWindow(); }

BOOL CRichEditCtrl2::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!Library()) return FALSE;
  return CWnd::Create(kClass, nullptr, style, rect, parent, id);
}

BOOL CRichEditCtrl2::CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  const BOOL created = Create(style, rect, parent, id);
  // Added afterwards, so the window is created without this style.
  if (created) ModifyStyleEx(0, exStyle);
  return created;
}
