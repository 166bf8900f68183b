// The skinned test dialog on the screen, for the host tests that capture it.
//   uikit_skinned_dialog.exe SAMPLES_ROOT dialog
//     The dialog of Test.xml, shown without activation. After it painted it prints
//     "ready LEFT TOP RIGHT BOTTOM" (its window on the screen). Commands on standard input:
//     "reload" reloads its skin from TestVariant.xml and prints
//     "reloaded KEPT TEXT_KEPT NEW LEFTOVER" (1 or 0 each: the name edit kept its window and
//     its text, the path control is a new window, the old one stayed a child), then drops the
//     leftover, moves the dialog's data into the new control and prints "ready ..." again;
//     "quit" (or the end of the input) ends it.
//   uikit_skinned_dialog.exe SAMPLES_ROOT tray REPORT
//     For a Wine virtual desktop with a taskbar ("shell"), where standard output does not reach
//     the host: the dialog maximised, restored and minimised through its frame commands, then
//     shown with its tray icon and a balloon. It writes "maximized N", "restored N",
//     "minimized N", "icon N", "balloon N" (1 when it worked) and "ready" to REPORT, and ends
//     when REPORT.quit appears or after a minute, deleting its icon.
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

#include "FCSkinUIManager.h"
#include "HostCommands.h"
#include "Samples.h"
#include "SkinnedTestDialog.h"
#include "TestCtrlFactory.h"
#include "TestHelpers.h"

using uikittest::CSkinnedTestDialog;

namespace {

const UINT kQuitCheckTimer = 1;

std::string Flag(bool value) { return value ? "1" : "0"; }

void PaintEverything(CSkinnedTestDialog& dialog) {
  dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void ReportReady(CSkinnedTestDialog& dialog) {
  PaintEverything(dialog);
  CRect window;
  dialog.GetWindowRect(&window);
  uikittest::PrintLine("ready " + std::to_string(window.left) + " " + std::to_string(window.top) + " " +
                       std::to_string(window.right) + " " + std::to_string(window.bottom));
}

void Reload(CSkinnedTestDialog& dialog) {
  const FCSkinUIMessages& messages = GetSkinUIManager()->GetMessages();
  CWnd* name = dialog.HostedControl(IDC_TEST_NAME);
  CWnd* path = dialog.HostedControl(IDC_TEST_PATH);
  const HWND nameWindow = AfxGetSafeHwnd(name), pathWindow = AfxGetSafeHwnd(path);
  CString before;
  if (name) name->GetWindowText(before);
  dialog.SetSkinFile(L"TestVariant.xml");
  dialog.SendMessage(messages.FC_SKINUI_WM_PANELWINDOWBASE_RELOAD_SKIN);
  CWnd* keptName = dialog.HostedControl(IDC_TEST_NAME);
  CString after;
  if (keptName) keptName->GetWindowText(after);
  const bool kept = AfxGetSafeHwnd(keptName) == nameWindow && nameWindow;
  const bool fresh = AfxGetSafeHwnd(dialog.HostedControl(IDC_TEST_PATH)) != pathWindow;
  const bool leftover = ::IsWindow(pathWindow) && ::GetParent(pathWindow) == dialog.GetSafeHwnd();
  uikittest::PrintLine("reloaded " + Flag(kept) + " " + Flag(after == before && !after.IsEmpty()) + " " + Flag(fresh) +
                       " " + Flag(leftover));
  // As a program does with a control its new skin replaced: the old one goes, and the data
  // go into the new one.
  if (leftover) ::DestroyWindow(pathWindow);
  dialog.SendMessage(messages.FC_SKINUI_WM_PANELWINDOWBASE_REDDX);
  ReportReady(dialog);
}

int RunDialog() {
  uikittest::RecordingNotifyIcon shell;  // no icon in this mode
  CSkinnedTestDialog dialog;
  if (!dialog.Create(IDD_SKINNED_TEST)) return 3;
  dialog.ShowWindow(SW_SHOWNOACTIVATE);
  ReportReady(dialog);
  uikittest::RunHostCommands([&](const std::string& line) {
    if (line.rfind("reload", 0) == 0) Reload(dialog);
  });
  dialog.DestroyWindow();
  return 0;
}

// Waits for the window's state while its messages run; false after two seconds.
bool WaitFor(const std::function<bool()>& state) { return uikittest::PumpMessagesUntil(state, 2000); }

int RunTray(const std::wstring& reportPath) {
  FILE* report = _wfopen(reportPath.c_str(), L"w");
  if (!report) return 4;
  auto write = [report](const std::string& line) {
    std::fputs((line + "\n").c_str(), report);
    std::fflush(report);
  };
  CSkinnedTestDialog dialog;
  dialog.passSysCommands = true;
  if (!dialog.Create(IDD_SKINNED_TEST)) return 3;
  dialog.ShowWindow(SW_SHOW);
  PaintEverything(dialog);

  dialog.SendMessage(WM_COMMAND, kPanelCommandMaximize);
  write("maximized " + Flag(WaitFor([&] { return dialog.IsZoomed() != FALSE; })));
  dialog.SendMessage(WM_COMMAND, kPanelCommandMaximize);
  write("restored " + Flag(WaitFor([&] { return !dialog.IsZoomed(); })));
  dialog.SendMessage(WM_COMMAND, kPanelCommandMinimize);
  write("minimized " + Flag(WaitFor([&] { return dialog.IsIconic() != FALSE; })));
  dialog.ShowWindow(SW_RESTORE);
  WaitFor([&] { return !dialog.IsIconic(); });
  // Activation selected the focused name; the picture shows it unselected.
  if (CWnd* name = dialog.GetDlgItem(IDC_TEST_NAME)) name->SendMessage(EM_SETSEL, static_cast<WPARAM>(-1), 0);
  PaintEverything(dialog);

  dialog.trayTip = uikittest::Wide("实时防护已开启");
  write("icon " + Flag(dialog.AddIcon(&dialog, IDI_TEST_SHIELD, dialog.trayTip.c_str()) != FALSE));
  write("balloon " + Flag(dialog.ShowBalloon(&dialog, uikittest::Wide("已清除威胁 EICAR-Test-File，文件已隔离。").c_str(),
                                             uikittest::Wide("实时防护").c_str(), 30000) != FALSE));
  write("ready");

  const std::wstring quit = reportPath + L".quit";
  const DWORD start = ::GetTickCount();
  ::SetTimer(nullptr, kQuitCheckTimer, 100, nullptr);
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER && !message.hwnd &&
        (uikittest::FileExists(quit) || ::GetTickCount() - start > 60000))
      break;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  dialog.DestroyWindow();  // deletes the icon
  std::fclose(report);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  uikittest::UseSkinFolders(std::wstring(argv[1]));
  uikittest::InstallTestCtrlFactory();
  if (!SelectSkin(L"Default", 2052)) return 5;
  const std::wstring mode = argv[2];
  if (mode == L"dialog") return RunDialog();
  if (mode == L"tray" && argc == 4) return RunTray(argv[3]);
  return 2;
}
