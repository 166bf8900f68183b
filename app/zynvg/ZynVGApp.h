// The application object of Zynvg.exe. Its InitInstance decides from the command line whether
// this start hands a request to the running copy, ends at once or becomes the running copy;
// then it prepares the skin, starts the toolkit, creates the main window (modeless, hidden with
// "/autorun"), runs the message loop and ends its own process.
#pragma once

#include <afxwin.h>

#include <memory>

#include "ZynvgStartup.h"

class CDlg_Main;

class CMyZynVGApp : public CWinApp {
 public:
  CMyZynVGApp();
  ~CMyZynVGApp() override;

  // FALSE on every path: the message loop runs inside it.
  BOOL InitInstance() override;
  // Once only, though the framework calls it again after InitInstance's FALSE.
  int ExitInstance() override;

  // Loaded at start-up; the exit path tells it the program is ending.
  CCrashReporter m_crashReporter;

 private:
  // Steps 12 to 18 of the start: the toolkit, the main window, the hand-overs.
  BOOL CreateMainWindow(CZynvgStartup& startup);

  std::unique_ptr<CDlg_Main> m_pMainDialog;
  BOOL m_bExited;
};

CMyZynVGApp& GetZynVGApp();
