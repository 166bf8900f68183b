// Zynvg.exe's cold start to its first painted main window, against a plain Win32 program that
// shows one dialog window, in the same warm Wine prefix.
//   zynvg_start_bench.exe ZYNVG_EXE [RUNS]   the measurement; prints both medians and
//                                            "ratio: plain / Zynvg" last
//   zynvg_start_bench.exe plain              the plain program: one dialog window until closed
// One run: from CreateProcess until a visible top-level window of the new process answers a
// message with nothing left to paint; the process is then ended. The two programs alternate.
// Runs on the build session's display (bare Xvfb).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchClock.h"

namespace {

const int kDefaultRuns = 7;
const DWORD kStartTimeoutMs = 30000;
const DWORD kAnswerMs = 5000;
// Under bare Xvfb the ended process's windows take about 2 s to go (Wine waits for a window
// manager); the next start waits them out so that neither program pays for the other.
const DWORD kSettleMs = 2500;

INT_PTR CALLBACK PlainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_CLOSE || (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)) {
    EndDialog(window, 0);
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

// The plain program: a dialog built in memory, a caption and a size like Zynvg's window.
int RunPlain() {
  struct {
    DLGTEMPLATE head;
    WORD menu, windowClass, title[8];
  } dialog = {};
  dialog.head.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_CENTER;
  dialog.head.cx = 520;
  dialog.head.cy = 330;
  const wchar_t title[] = L"Plain";
  std::copy(title, title + 6, dialog.title);
  return static_cast<int>(DialogBoxIndirectW(GetModuleHandleW(nullptr), &dialog.head, nullptr, PlainDialogProc));
}

struct Search {
  DWORD process;
  HWND found;
};

BOOL CALLBACK FindShown(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  RECT rect{};
  if (process == search->process && IsWindowVisible(window) && GetWindowRect(window, &rect) &&
      rect.right - rect.left > 100) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// Milliseconds from the process's creation to its painted, answering window; negative on failure.
double StartOnce(const std::wstring& commandLine) {
  std::wstring line = commandLine;
  STARTUPINFOW startup = {sizeof startup};
  PROCESS_INFORMATION process = {};
  const double start = zynbench::Seconds();
  if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return -1;
  double elapsed = -1;
  for (;;) {
    Search search{process.dwProcessId, nullptr};
    EnumWindows(FindShown, reinterpret_cast<LPARAM>(&search));
    DWORD_PTR result = 0;
    if (search.found && SendMessageTimeoutW(search.found, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &result) &&
        !GetUpdateRect(search.found, nullptr, FALSE)) {
      elapsed = (zynbench::Seconds() - start) * 1000;
      break;
    }
    if ((zynbench::Seconds() - start) * 1000 > kStartTimeoutMs) break;
    Sleep(1);
  }
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, kStartTimeoutMs);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  Sleep(kSettleMs);
  return elapsed;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && std::wstring(argv[1]) == L"plain") return RunPlain();
  if (argc < 2) return 2;
  const int runs = argc > 2 ? std::max(1, _wtoi(argv[2])) : kDefaultRuns;
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring plainLine = L"\"" + std::wstring(self) + L"\" plain";
  const std::wstring zynvgLine = L"\"" + std::wstring(argv[1]) + L"\"";
  // A warm prefix: one start of each, not counted.
  if (StartOnce(plainLine) < 0 || StartOnce(zynvgLine) < 0) return 3;
  std::vector<double> plain, zynvg;
  for (int i = 0; i < runs; ++i) {
    const double p = StartOnce(plainLine), z = StartOnce(zynvgLine);
    if (p < 0 || z < 0) return 4;
    plain.push_back(p);
    zynvg.push_back(z);
  }
  const double plainMs = Median(plain), zynvgMs = Median(zynvg);
  printf("plain_ms: %.1f\nzynvg_ms: %.1f\nratio: %.3f\n", plainMs, zynvgMs, plainMs / zynvgMs);
  return 0;
}
