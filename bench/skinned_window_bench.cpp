// The skinned dialog's cost: the dialog of the sample skin's Test.xml (items, eight controls,
// the window region, painting through a memory DC) created, shown, painted with its controls
// and destroyed, against the same dialog template without a skin file, which paints nothing.
//   skinned_window_bench.exe SAMPLES_ROOT REPORT
// Runs in a Wine virtual desktop (bench/skinned_window.sh), where standard output does not reach
// the caller: writes "plain_ms: X", "skinned_ms: Y" (the best of the rounds, 100 dialogs each,
// the two kinds alternating) and "ratio: plain / skinned" to REPORT. Beside them the cost that
// dominates the skinned dialog under Wine: every owner-drawn control re-creates its tooltip
// window when it is sized, and each tooltip is a top-level window; "tooltip_window_ms" is one
// such window created and destroyed, timed alone.
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "BenchClock.h"
#include "FCSkinUIManager.h"
#include "Samples.h"
#include "SkinnedTestDialog.h"
#include "TestCtrlFactory.h"

using uikittest::CSkinnedTestDialog;
using zynbench::Seconds;

namespace {

const int kDialogs = 100;
const int kRounds = 3;

// The messages that showing and destroying queued, handled as a message loop would.
void DispatchPending() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// Milliseconds for kDialogs dialogs of the skin file ("" for none); negative on failure.
double Round(const wchar_t* skinFile) {
  const double start = Seconds();
  for (int i = 0; i < kDialogs; ++i) {
    CSkinnedTestDialog dialog(skinFile);
    if (!dialog.Create(IDD_SKINNED_TEST)) return -1;
    dialog.ShowWindow(SW_SHOWNOACTIVATE);
    dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    DispatchPending();
    dialog.DestroyWindow();
    DispatchPending();
  }
  return (Seconds() - start) * 1000;
}

// Milliseconds for one tooltip window of a control of the dialog, created and destroyed as
// the owner-drawn controls do it; negative on failure.
double TooltipWindow() {
  const int kTooltips = 100;
  CSkinnedTestDialog dialog;
  if (!dialog.Create(IDD_SKINNED_TEST)) return -1;
  CWnd* control = dialog.GetDlgItem(IDC_TEST_NAME);
  if (!control) return -1;
  const double start = Seconds();
  for (int i = 0; i < kTooltips; ++i) {
    CToolTipCtrl tooltip;
    tooltip.Create(control, TTS_ALWAYSTIP);
  }
  const double elapsed = (Seconds() - start) * 1000 / kTooltips;
  dialog.DestroyWindow();
  return elapsed;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  uikittest::UseSkinFolders(argv[1]);
  uikittest::InstallTestCtrlFactory();
  if (!SelectSkin(L"Default", 2052)) return 5;
  uikittest::RecordingNotifyIcon shell;  // the dialogs' tray hook: no shell calls
  double plain = 1e30, skinned = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    const double p = Round(L"");
    const double s = Round(L"Test.xml");
    if (p < 0 || s < 0) return 3;
    plain = std::min(plain, p);
    skinned = std::min(skinned, s);
  }
  const double tooltip = TooltipWindow();
  if (tooltip < 0) return 3;
  FILE* report = _wfopen(argv[2], L"w");
  if (!report) return 4;
  std::fprintf(report,
               "plain_ms: %.1f\nskinned_ms: %.1f\nper_plain_dialog_ms: %.2f\nper_skinned_dialog_ms: %.2f\n"
               "tooltip_window_ms: %.2f (the skinned dialog's 8 controls re-create one each when sized)\n"
               "ratio: %.2f\n",
               plain, skinned, plain / kDialogs, skinned / kDialogs, tooltip, plain / skinned);
  std::fclose(report);
  return 0;
}
