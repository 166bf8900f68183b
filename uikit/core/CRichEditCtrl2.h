#pragma once
// CRichEditCtrl2: a Rich Edit 2.0 control ("RichEdit20W"). The first Create of the process
// loads RICHED20.DLL and keeps the result for the rest of the process: the library is never
// freed, and when it could not be loaded it is not tried again and every Create fails without
// creating anything. The markup renderer (FCDrawTextEx) keeps one as its layout engine.
#include <afxwin.h>

class CRichEditCtrl2 : public CWnd {
 public:
  // How the library is loaded; tests count the attempts. Set before the first Create.
  typedef HMODULE(WINAPI* LoadLibraryFunction)(LPCWSTR name);
  static void SetLibraryLoader(LoadLibraryFunction load);

  CRichEditCtrl2() = default;
  // Destroys the window.
  ~CRichEditCtrl2() override;

  // A child "RichEdit20W" window without caption (WS_CHILD added); FALSE, and nothing made,
  // when RICHED20.DLL is not loaded.
  virtual BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Create, then the extended style added.
  virtual BOOL CreateEx(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id);

 private:
  // The library, loaded on the first call; null when that failed.
  static HMODULE Library();
};
