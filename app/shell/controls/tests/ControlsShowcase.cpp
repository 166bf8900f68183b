// The program controls' test dialog on the screen, for its screenshots: the dialog of the skin
// under the folder given on the command line, at the screen's top-left corner. It prints
// "window X Y W H" and "gif X Y W H" (screen rectangles), then "ready", and ends when its
// standard input closes.
#include <afxwin.h>

#include <cstdio>

#include "ControlsDialog.h"

namespace {

DWORD WINAPI WatchInput(LPVOID window) {
  char buffer[64];
  while (fgets(buffer, sizeof buffer, stdin)) {
  }
  PostMessageW(static_cast<HWND>(window), WM_CLOSE, 0, 0);
  return 0;
}

void PrintRect(const char* name, CWnd* wnd) {
  CRect rect;
  wnd->GetWindowRect(&rect);
  printf("%s %ld %ld %d %d\n", name, rect.left, rect.top, rect.Width(), rect.Height());
}

class CShowcaseDialog : public controlstest::CControlsDialog {
 protected:
  void OnCancel() override { DestroyWindow(); }
  void PostNcDestroy() override { ::PostQuitMessage(0); }
};

class CShowcaseApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    if (!controlstest::SelectControlsSkin(m_lpCmdLine)) {
      fputs("no skin\n", stdout);
      return FALSE;
    }
    m_pDialog = new CShowcaseDialog;
    if (!m_pDialog->Create(controlstest::CControlsDialog::IDD)) return FALSE;
    m_pMainWnd = m_pDialog;
    m_pDialog->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m_pDialog->ShowWindow(SW_SHOW);
    m_pDialog->UpdateWindow();
    PrintRect("window", m_pDialog);
    PrintRect("gif", m_pDialog->GetDlgItem(controlstest::kGifSkin));
    fputs("ready\n", stdout);
    fflush(stdout);
    CloseHandle(CreateThread(nullptr, 0, WatchInput, m_pDialog->m_hWnd, 0, nullptr));
    return TRUE;
  }
  int ExitInstance() override {
    m_pMainWnd = nullptr;
    delete m_pDialog;
    m_pDialog = nullptr;
    return CWinApp::ExitInstance();
  }

 private:
  CShowcaseDialog* m_pDialog = nullptr;
};

CShowcaseApp theApp;

}  // namespace
