// zynvg_driver.exe: what the host tests of Zynvg.exe ask of its windows, one step per argument
// group, each answered on standard output (UTF-8):
//   wait-shown MS        the main window visible and answering; "shown L T R B"
//   wait-hidden MS       the main window there and hidden; "hidden"
//   wait-gone MS         no main window; "gone"
//   command ID           WM_COMMAND ID posted to the main window; "posted"
//   sysclose             WM_SYSCOMMAND SC_CLOSE posted (the close box); "posted"
//   tray LPARAM          the tray icon's callback message posted with that mouse message; "posted"
//   taskbar              "TaskbarCreated" posted; "posted"
//   control ID           the main window's child control ID: "control ID VISIBLE ENABLED" (1 or
//                        0 each), "control ID missing" when there is none
//   endsession FLAG      WM_QUERYENDSESSION, then WM_ENDSESSION with the flag, sent; "ended N"
//                        with N the query's answer
//   wait-dialog MS       a visible dialog of the main window's process other than the main
//                        window; "dialog L T R B XWINDOW TITLE"
//   wait-menu MS         a popped-up menu on the screen; "menu L T R B XWINDOW"
//   wait-no-dialog MS, wait-no-menu MS   none any more; "no dialog", "no menu"
//   wait-viewer MS       the quarantine viewer's window visible and not minimised; "viewer L T R B
//                        XWINDOW PID" with PID its process
//   minimize-viewer MS   WM_SYSCOMMAND SC_MINIMIZE sent to the viewer's window, which is then
//                        minimised; "minimized"
//   wait-exit PID MS     that process ended; "exited CODE"
//   end PID              that process ended at once, a failed test's clean-up; "ended"
//   service              the service "Zynrp" of the prefix: "service PID" (0 when it does not run)
//   remove-service       the service's process ended and the service deleted; "removed"
// A step that times out prints "timeout STEP" and ends the driver with exit code 2.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "InstalledService.h"
#include "PrintLine.h"
#include "ViewerWindow.h"

namespace {

const wchar_t kMainClass[] = L"ZynVGClass";
const DWORD kAnswerMs = 2000;

std::wstring RectText(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " + std::to_wstring(r.right) + L" " +
         std::to_wstring(r.bottom);
}

// The window's X window under Wine (0 elsewhere), for reading back what it drew.
std::wstring XWindowText(HWND window) {
  wchar_t text[32];
  swprintf(text, 32, L"0x%lx", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(GetPropA(window, "__wine_x11_whole_window"))));
  return text;
}

HWND MainWindow() { return FindWindowW(kMainClass, nullptr); }

HWND ViewerWindow() { return FindWindowW(nullptr, kViewerWindowTitle); }

// The window answers a message (its thread is not blocked).
bool Answers(HWND window) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &result) != 0;
}

template <class Test>
bool WaitFor(DWORD ms, Test test) {
  for (DWORD start = GetTickCount();; Sleep(20)) {
    if (test()) return true;
    if (GetTickCount() - start > ms) return false;
  }
}

struct DialogSearch {
  DWORD process;
  HWND main;
  HWND found;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<DialogSearch*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (process == search->process && window != search->main && IsWindowVisible(window) && wcscmp(name, L"#32770") == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK FindMenu(HWND window, LPARAM param) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (IsWindowVisible(window) && wcscmp(name, L"#32768") == 0) {
    *reinterpret_cast<HWND*>(param) = window;
    return FALSE;
  }
  return TRUE;
}

int Fail(const std::wstring& step) {
  PrintLine(L"timeout " + step);
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const UINT trayMessage = RegisterWindowMessageW(L"FC_SKINUI_WM_TRAYICON");
  const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  for (int i = 1; i < argc; ++i) {
    const std::wstring step = argv[i];
    const DWORD value = i + 1 < argc ? wcstoul(argv[i + 1], nullptr, 0) : 0;
    if (step == L"wait-shown") {
      HWND window = nullptr;
      if (!WaitFor(value, [&] { return (window = MainWindow()) && IsWindowVisible(window) && Answers(window); }))
        return Fail(step);
      PrintLine(L"shown " + RectText(window));
      ++i;
    } else if (step == L"wait-hidden") {
      if (!WaitFor(value, [] { HWND w = MainWindow(); return w && !IsWindowVisible(w); })) return Fail(step);
      PrintLine(L"hidden");
      ++i;
    } else if (step == L"wait-gone") {
      if (!WaitFor(value, [] { return MainWindow() == nullptr; })) return Fail(step);
      PrintLine(L"gone");
      ++i;
    } else if (step == L"command" || step == L"tray" || step == L"sysclose" || step == L"taskbar") {
      const HWND window = MainWindow();
      if (!window) return Fail(step);
      if (step == L"command") PostMessageW(window, WM_COMMAND, value, 0);
      if (step == L"tray") PostMessageW(window, trayMessage, 0, value);
      if (step == L"sysclose") PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      if (step == L"taskbar") PostMessageW(window, taskbarCreated, 0, 0);
      if (step == L"command" || step == L"tray") ++i;
      PrintLine(L"posted");
    } else if (step == L"control") {
      const HWND window = MainWindow();
      if (!window) return Fail(step);
      const HWND control = GetDlgItem(window, static_cast<int>(value));
      std::wstring state = L"missing";
      if (control)
        state = std::to_wstring(IsWindowVisible(control) ? 1 : 0) + L" " + std::to_wstring(IsWindowEnabled(control) ? 1 : 0);
      PrintLine(L"control " + std::to_wstring(value) + L" " + state);
      ++i;
    } else if (step == L"endsession") {
      const HWND window = MainWindow();
      if (!window) return Fail(step);
      DWORD_PTR answer = 0, ignored = 0;
      SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, kAnswerMs, &answer);
      SendMessageTimeoutW(window, WM_ENDSESSION, value, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, kAnswerMs, &ignored);
      PrintLine(L"ended " + std::to_wstring(answer));
      ++i;
    } else if (step == L"wait-dialog") {
      DialogSearch search{0, MainWindow(), nullptr};
      if (!search.main) return Fail(step);
      GetWindowThreadProcessId(search.main, &search.process);
      if (!WaitFor(value, [&] {
            search.found = nullptr;
            EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
          }))
        return Fail(step);
      wchar_t title[256] = {};
      GetWindowTextW(search.found, title, 256);
      PrintLine(L"dialog " + RectText(search.found) + L" " + XWindowText(search.found) + L" " + title);
      ++i;
    } else if (step == L"wait-menu") {
      HWND menu = nullptr;
      if (!WaitFor(value, [&] { menu = nullptr; EnumWindows(FindMenu, reinterpret_cast<LPARAM>(&menu)); return menu != nullptr; }))
        return Fail(step);
      PrintLine(L"menu " + RectText(menu) + L" " + XWindowText(menu));
      ++i;
    } else if (step == L"wait-no-dialog") {
      DialogSearch search{0, MainWindow(), nullptr};
      if (search.main) GetWindowThreadProcessId(search.main, &search.process);
      if (!WaitFor(value, [&] {
            search.found = nullptr;
            if (search.main) EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
            return search.found == nullptr;
          }))
        return Fail(step);
      PrintLine(L"no dialog");
      ++i;
    } else if (step == L"wait-no-menu") {
      HWND menu = nullptr;
      if (!WaitFor(value, [&] { menu = nullptr; EnumWindows(FindMenu, reinterpret_cast<LPARAM>(&menu)); return menu == nullptr; }))
        return Fail(step);
      PrintLine(L"no menu");
      ++i;
    } else if (step == L"wait-viewer") {
      HWND viewer = nullptr;
      if (!WaitFor(value, [&] {
            return (viewer = ViewerWindow()) && IsWindowVisible(viewer) && !IsIconic(viewer) && Answers(viewer);
          }))
        return Fail(step);
      DWORD process = 0;
      GetWindowThreadProcessId(viewer, &process);
      PrintLine(L"viewer " + RectText(viewer) + L" " + XWindowText(viewer) + L" " + std::to_wstring(process));
      ++i;
    } else if (step == L"minimize-viewer") {
      const HWND viewer = ViewerWindow();
      DWORD_PTR ignored = 0;
      if (!viewer || !SendMessageTimeoutW(viewer, WM_SYSCOMMAND, SC_MINIMIZE, 0, SMTO_ABORTIFHUNG, kAnswerMs, &ignored) ||
          !WaitFor(value, [&] { return IsIconic(viewer) != FALSE; }))
        return Fail(step);
      PrintLine(L"minimized");
      ++i;
    } else if (step == L"wait-exit") {
      const DWORD ms = i + 2 < argc ? wcstoul(argv[i + 2], nullptr, 0) : 0;
      HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, value);
      DWORD code = 0;
      const bool ended = process && WaitForSingleObject(process, ms) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code);
      if (process) CloseHandle(process);
      if (!ended) return Fail(step);
      PrintLine(L"exited " + std::to_wstring(code));
      i += 2;
    } else if (step == L"end") {
      HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, value);
      if (process) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, kAnswerMs);
        CloseHandle(process);
      }
      PrintLine(L"ended");
      ++i;
    } else if (step == L"service") {
      PrintLine(L"service " + std::to_wstring(zyntest::ZynrpRuns() ? zyntest::ZynrpStatus().dwProcessId : 0));
    } else if (step == L"remove-service") {
      zyntest::RemoveZynrp();
      PrintLine(L"removed");
    } else {
      PrintLine(L"unknown " + step);
      return 3;
    }
  }
  return 0;
}
