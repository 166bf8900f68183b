// Modal loops, and the message pumping they share with the application's loop.
#include "afximpl.h"

// Decides whether a message just handled should start another round of idle work. The position and
// message last seen are kept by the caller and updated here for mouse moves.
BOOL AfxIsIdleMessage(const MSG* pMsg, CPoint* ptCursorLast, UINT* nMsgLast) {
  // A mouse move to where the mouse already was changes nothing.
  if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
    // Both must match: WM_MOUSEMOVE followed by WM_NCMOUSEMOVE at the same point still counts.
    if (*ptCursorLast == pMsg->pt && pMsg->message == *nMsgLast) return FALSE;
    *ptCursorLast = pMsg->pt;
    *nMsgLast = pMsg->message;
    return TRUE;
  }
  constexpr UINT kCaretBlink = 0x0118;  // WM_SYSTIMER
  return pMsg->message != WM_PAINT && pMsg->message != kCaretBlink;
}

// Offers the message to the windows from its target upwards; TRUE means it is used up and must not
// be dispatched.
BOOL AfxPreTranslateMessage(MSG* pMsg) {
  CWnd* mainWnd = AfxGetMainWnd();
  HWND stop = AfxGetSafeHwnd(mainWnd);
  if (CWnd::WalkPreTranslateTree(stop, pMsg)) return TRUE;
  // A modeless window outside the main window's tree gets the main window's last chance.
  if (mainWnd && stop && pMsg->hwnd) {
    HWND top = pMsg->hwnd;
    for (HWND parent = ::GetParent(top); parent; parent = ::GetParent(top)) top = parent;
    if (top != stop) return mainWnd->PreTranslateMessage(pMsg);
  }
  return FALSE;
}

// Handles one message, waiting if there is none; FALSE means WM_QUIT. The thread object's own pump
// is preferred, and its message is copied out because RunModalLoop examines it afterwards.
BOOL AfxPumpMessage(MSG* pMsg) {
  _AFX_THREAD_STATE* state = AfxGetThreadState();
  if (CWinThread* thread = state->m_pCurrentWinThread) {
    BOOL more = thread->PumpMessage();
    *pMsg = thread->m_msgCur;
    return more;
  }
  if (!::GetMessageW(pMsg, nullptr, 0, 0)) return FALSE;
  if (pMsg->message != WM_KICKIDLE && !AfxPreTranslateMessage(pMsg)) {
    ::TranslateMessage(pMsg);
    ::DispatchMessageW(pMsg);
  }
  return TRUE;
}

namespace {

BOOL IsIdleMessage(_AFX_THREAD_STATE* state, MSG* pMsg) {
  if (CWinThread* thread = state->m_pCurrentWinThread) return thread->IsIdleMessage(pMsg);
  return AfxIsIdleMessage(pMsg, &state->m_ptCursorLast, &state->m_nMsgLast);
}

}  // namespace

// Returns the result given to EndModalLoop, or -1 if there is no window, its loop already runs, or
// WM_QUIT arrives.
int CWnd::RunModalLoop(DWORD dwFlags) {
  if (!m_hWnd || (m_nFlags & WF_MODALLOOP)) return -1;
  _AFX_THREAD_STATE* state = AfxGetThreadState();
  bool idle = true;
  LONG idleCount = 0;
  bool showOnIdle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
  HWND parent = ::GetParent(m_hWnd);
  m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
  MSG msg = {};

  for (;;) {
    // PM_NOREMOVE leaves the message for the pump; this only asks whether the queue is empty.
    while (idle && !::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (showOnIdle) {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
        showOnIdle = false;
      }
      if (!(dwFlags & MLF_NOIDLEMSG) && parent && idleCount == 0)
        ::SendMessageW(parent, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(m_hWnd));
      // Temporaries of an outer message handler must survive a nested loop.
      if (idleCount == 0 && state->m_nMsgDepth == 0) state->DeleteTempMaps();
      // Idle work repeats with a count of 0, 1, 2 and so on until the window answers zero. Then
      // the loop blocks in the pump.
      if ((dwFlags & MLF_NOKICKIDLE) || !SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++)) idle = false;
    }
    do {
      if (!AfxPumpMessage(&msg)) {
        m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
        // WM_QUIT was consumed here, so it is posted again for the outer loops to end too.
        AfxPostQuitMessage(static_cast<int>(msg.wParam));
        return -1;
      }
      if (showOnIdle && (msg.message == 0x0118 || msg.message == WM_SYSKEYDOWN)) {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
        showOnIdle = false;
      }
      // Tested after each message, so a handler that calls EndModalLoop ends the loop before
      // another message is fetched.
      if (!ContinueModal()) {
        m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
        return m_nModalResult;
      }
      if (IsIdleMessage(state, &msg)) {
        idle = true;
        idleCount = 0;
      }
    } while (::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  }
}

BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) != 0; }

// The result is stored before the flag is cleared. The empty message wakes a pump that is waiting
// on an empty queue, so that the flag is looked at.
void CWnd::EndModalLoop(int nResult) {
  m_nModalResult = nResult;
  if (m_nFlags & WF_CONTINUEMODAL) {
    m_nFlags &= ~WF_CONTINUEMODAL;
    PostMessage(WM_NULL);
  }
}

// AfterInitDialog asks this last; an override that returns FALSE keeps the dialog where it was
// created.
BOOL CWnd::CheckAutoCenter() { return TRUE; }
