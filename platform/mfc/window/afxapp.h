// The application: CWinThread (the message loop) and CWinApp (the one application object of a
// module), with the framework's global functions.
//
// A program defines one global object of a CWinApp subclass and links the window layer with
// -municode: the library's wWinMain calls AfxWinMain, which runs InitInstance, then Run when it
// answered TRUE, and ExitInstance (Run ends with it), and returns its exit code. InitInstance may
// also run a loop itself (Run, or a modal dialog) and answer FALSE.
//
// The message loop (Run) and every modal loop (CWnd::RunModalLoop) hand each message first to
// PreTranslateMessage, which walks from the message's window up through its parents calling
// CWnd::PreTranslateMessage (a dialog's calls IsDialogMessage; controls relay tooltips there),
// and dispatch it only when none handled it. When the queue is empty the loop frees the
// thread's temporary objects (CWnd::FromHandle and the like); a modal loop does so only when it
// runs outside every message handler, since a handler may still hold temporaries. A modal loop
// that meets WM_QUIT ends and posts WM_QUIT again with the same exit code.
//
// AfxMessageBox goes through the application's virtual DoMessageBox, so that a program (or a
// test) can show or record every framework prompt.
#pragma once

#include "afxwnd.h"

class CWinThread : public CCmdTarget {
 public:
  CWinThread();
  ~CWinThread() override;

  // The thread's main window: destroying it posts WM_QUIT.
  CWnd* m_pMainWnd;
  virtual CWnd* GetMainWnd() { return m_pMainWnd; }
  // The message the loop handles.
  MSG m_msgCur;

  virtual BOOL InitInstance();
  // The message loop: until WM_QUIT, then ExitInstance's result.
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // Gets and dispatches one message; FALSE on WM_QUIT.
  virtual BOOL PumpMessage();
  // Idle work while the queue is empty; lCount counts the calls since the last message. From
  // the second call on the temporary objects are freed (unless a message handler is running, as
  // when Run is called from one). TRUE while more idle work remains.
  virtual BOOL OnIdle(LONG lCount);
  // Whether a dispatched message ends the idle state (repeated mouse moves and WM_PAINT do not).
  virtual BOOL IsIdleMessage(MSG* pMsg);
  virtual int ExitInstance();
  // A C++ exception caught at a window procedure: reports it (a message box, except for
  // CUserException) and answers the result for the message (-1 for WM_CREATE; WM_PAINT's
  // window is validated).
  virtual LRESULT ProcessWndProcException(CException* e, const MSG* pMsg);

 private:
  CPoint m_ptCursorLast;
  UINT m_nMsgLast;
};

class CWinApp : public CWinThread {
 public:
  // With no name, the application's name is the AFX_IDS_APP_TITLE string of the program's
  // string table, else the program's file name without its extension.
  explicit CWinApp(LPCTSTR lpszAppName = nullptr);
  ~CWinApp() override;

  // Allocated with malloc (_wcsdup); a program that replaces it frees the old one with free().
  LPCTSTR m_pszAppName;
  LPCTSTR m_pszExeName;
  HINSTANCE m_hInstance;
  LPTSTR m_lpCmdLine;
  int m_nCmdShow;

  virtual BOOL InitApplication();
  BOOL InitInstance() override;
  // Without a main window the loop ends at once.
  int Run() override;
  BOOL OnIdle(LONG lCount) override;
  int ExitInstance() override;

  // Shows a framework prompt: a message box owned by the active window (else the main window)
  // with the application's name as caption; with no icon given, OK and Yes/No boxes get the
  // exclamation mark. nIDPrompt is the prompt's id, 0 when the text came from elsewhere.
  virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);

  // The system draws 3-D controls itself; kept for programs written for MFC 4.2. Answers TRUE.
  BOOL Enable3dControls();

  HICON LoadIcon(LPCTSTR lpszResourceName) const;
  HICON LoadIcon(UINT nIDResource) const;
  HICON LoadStandardIcon(LPCTSTR lpszIconName) const;
  HCURSOR LoadCursor(LPCTSTR lpszResourceName) const;
  HCURSOR LoadCursor(UINT nIDResource) const;
  HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const;
};

CWinApp* AfxGetApp();
// The thread's CWinThread, else the application (MFC 4.2's rule, so that worker threads reach
// the application's main window).
CWinThread* AfxGetThread();
CWnd* AfxGetMainWnd();
LPCTSTR AfxGetAppName();
void AfxPostQuitMessage(int nExitCode);

int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The prompt nIDPrompt (the program's string, else the framework's own text).
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));

// Registers the class unless a class of that name exists in its module; TRUE when it is there.
BOOL AfxRegisterClass(WNDCLASS* lpWndClass);
// The name of a class with these properties and DefWindowProc as procedure, registered on first
// use ("Afx:..."); the text stays valid until the thread's next call.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                            HICON hIcon = nullptr);
// The module holding the resource: the resource module when it has it, else the module itself,
// else the resource module.
HINSTANCE AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType);
// ActiveX controls are not hosted; kept for programs written for MFC 4.2. Does nothing.
void AfxEnableControlContainer();

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
