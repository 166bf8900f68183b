// zynvg_dialogs_showcase.exe: the main program's small dialogs on their own, with the product
// skin of the build, for the host tests that look at them and check what they answer.
//   zynvg_dialogs_showcase.exe countdown     the shut-down count-down; a recorder in place of
//                                            the shut-down
//   zynvg_dialogs_showcase.exe message FLAGS the message box; FLAGS holds "o" (OK only), "f"
//                                            (force) and "g" (do-not-disturb entered by itself)
// It prints "dialog L T R B XWINDOW" once the dialog shows, "seconds TEXT" at each change of
// the count-down's figure, "shutdown" when the count-down asked for it, and "result N" (the
// dialog's answer) at the end; "close" on standard input cancels the dialog.
#include <afxwin.h>

#include "FCSkinUIManager.h"
#include "PrintLine.h"
#include "RunValues.h"
#include "SecondaryDialogs.h"

namespace {

void Print(const CString& line) { PrintLine(static_cast<LPCWSTR>(line)); }

BOOL RecordShutdown() {
  Print(L"shutdown");
  return TRUE;
}

const UINT_PTR kWatchTimer = 77;

// Reports the dialog's window and its figure as they change; "close" cancels it.
template <class Dialog>
class CWatched : public Dialog {
 public:
  using Dialog::Dialog;

 protected:
  BOOL OnInitDialog() override {
    const BOOL result = Dialog::OnInitDialog();
    if (this->m_hWnd) this->SetTimer(kWatchTimer, 50, nullptr);
    return result;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_TIMER && wParam == kWatchTimer) Watch();
    return Dialog::WindowProc(message, wParam, lParam);
  }

 private:
  void Watch() {
    if (!m_bShown && this->IsWindowVisible()) {
      m_bShown = TRUE;
      CRect r;
      this->GetWindowRect(&r);
      CString line;
      line.Format(L"dialog %d %d %d %d 0x%lx", r.left, r.top, r.right, r.bottom,
                  static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(::GetPropA(this->m_hWnd, "__wine_x11_whole_window"))));
      Print(line);
    }
    CString seconds;
    this->GetDlgItemText(CDlg_ClosePCNotify::kSecondsText, seconds);
    if (seconds != m_lastSeconds && !seconds.IsEmpty()) Print(L"seconds \"" + seconds + L"\"");
    m_lastSeconds = seconds;
    DWORD available = 0;
    if (PeekNamedPipe(GetStdHandle(STD_INPUT_HANDLE), nullptr, 0, nullptr, &available, nullptr) && available)
      this->PostMessage(WM_COMMAND, IDCANCEL);
  }
  BOOL m_bShown = FALSE;
  CString m_lastSeconds;
};

class CShowcaseApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    SelectDefaultSkin();
    const CString mode = __argc > 1 ? __wargv[1] : L"";
    const CString flags = __argc > 2 ? __wargv[2] : L"";
    INT_PTR result = -1;
    if (mode == L"countdown") {
      SetShutdownFunction(RecordShutdown);
      CWatched<CDlg_ClosePCNotify> countdown(nullptr);
      result = countdown.DoModal();
      if (result == IDOK) ShutdownComputer();
    } else if (mode == L"message") {
      CProtectSettings& settings = GetAppSettings();
      settings.m_nGameMode = flags.Find(L'g') >= 0;
      settings.m_bGameModeByHand = 0;
      CWatched<CDlg_Message> box(nullptr, L"该操作将终止杀毒过程，您确定要停止吗？");
      box.m_bOkOnly = flags.Find(L'o') >= 0;
      box.m_bForce = flags.Find(L'f') >= 0;
      result = box.DoModal();
    }
    CString line;
    line.Format(L"result %d", static_cast<int>(result));
    Print(line);
    return FALSE;
  }
};

CShowcaseApp theApp;

}  // namespace
