// The animated picture control on the screen: a window with the control playing the GIF given
// on the command line. It prints "picture X Y" (the control's screen position), "canvas
// RRGGBB" (the control's background) and "ready", and ends when its standard input closes.
#include <afxwin.h>

#include <cstdio>

#include "PictureEx.h"

namespace {

const UINT_PTR kFrameTimer = 1;

class CShowcaseWnd : public CWnd {
 public:
  CPictureEx m_picture;

 protected:
  afx_msg void OnPaint() {
    PAINTSTRUCT paint;
    CDC* dc = BeginPaint(&paint);
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, RGB(246, 248, 250));
    CString label;
    // The index counts from 0, so index 2 of 4 reads "frame 3 / 4". A still picture, with index -1
    // and no frame list, reads "frame 0 / 0".
    label.Format(L"CPictureEx  frame %d / %d", m_picture.GetCurrentFrame() + 1,
                 static_cast<int>(m_picture.GetFrames().size()));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(40, 60, 80));
    CRect text(40, 210, client.right, 240);
    dc->DrawText(label, &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
    EndPaint(&paint);
  }
  // The control changes frames by itself; this poll notices a new index and invalidates the label
  // alone. BeginPaint clips the fill in OnPaint to that rectangle, so the rest of the window stays
  // untouched.
  afx_msg void OnTimer(UINT_PTR id) {
    if (m_picture.GetCurrentFrame() != m_shown) {
      m_shown = m_picture.GetCurrentFrame();
      CRect text(40, 210, 320, 240);
      InvalidateRect(&text, FALSE);
    }
  }
  afx_msg void OnClose() { DestroyWindow(); }
  DECLARE_MESSAGE_MAP()

 private:
  // No index equals -2, not even the -1 of a still picture, so the first tick always draws the
  // label.
  int m_shown = -2;
};

BEGIN_MESSAGE_MAP(CShowcaseWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_TIMER()
  ON_WM_CLOSE()
END_MESSAGE_MAP()

DWORD WINAPI WatchInput(LPVOID window) {
  char buffer[64];
  while (fgets(buffer, sizeof buffer, stdin)) {
  }
  // Posted rather than destroyed here, because a window can be destroyed only by the thread that
  // created it.
  PostMessageW(static_cast<HWND>(window), WM_CLOSE, 0, 0);
  return 0;
}

class CShowcaseApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    CShowcaseWnd* window = new CShowcaseWnd;
    // As the main window, its destruction also ends the message loop.
    m_pMainWnd = window;
    if (!window->CreateEx(0, AfxRegisterWndClass(0), L"CPictureEx", WS_POPUP | WS_VISIBLE, 60, 60, 320, 250, nullptr,
                          nullptr))
      return FALSE;
    window->m_picture.Create(L"", WS_CHILD | WS_VISIBLE, CRect(40, 40, 50, 50), window, 1000);
    if (!window->m_picture.Load(m_lpCmdLine)) {
      fputs("no picture\n", stdout);
      return FALSE;
    }
    window->SetTimer(kFrameTimer, 20, nullptr);
    CPoint origin(0, 0);
    window->m_picture.ClientToScreen(&origin);
    const COLORREF canvas = GetSysColor(COLOR_MENU);
    printf("picture %ld %ld\ncanvas %02X%02X%02X\nready\n", origin.x, origin.y, GetRValue(canvas),
           GetGValue(canvas), GetBValue(canvas));
    // Output to a pipe is buffered; without the flush a waiting reader might not see "ready" until
    // the program ends.
    fflush(stdout);
    // Closing the handle does not stop the thread, which runs on until the input ends.
    CloseHandle(CreateThread(nullptr, 0, WatchInput, window->m_hWnd, 0, nullptr));
    return TRUE;
  }
  int ExitInstance() override {
    delete m_pMainWnd;
    m_pMainWnd = nullptr;
    return CWinApp::ExitInstance();
  }
};

CShowcaseApp theApp;

}  // namespace
