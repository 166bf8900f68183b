// The skinned dialog's cost: the dialog of the sample skin's Test.xml (items, eight controls,
// the window region, painting through a memory DC) created, shown, painted with its controls
// and destroyed, against the same dialog template without a skin file, which paints nothing.
//   skinned_window_bench.exe SAMPLES_ROOT REPORT
// Runs in a Wine virtual desktop (bench/skinned_window.sh), where standard output does not reach
// the caller: writes "plain_ms: X", "skinned_ms: Y" (the best of the rounds, 100 dialogs each,
// the kinds alternating) and "ratio: plain / skinned" to REPORT. Beside them the times of the
// best round's phases per dialog; the same dialog class on a template that holds the eight
// controls as standard windows, without a skin, which isolates what the skin adds to a dialog
// that has its controls; and the cost of one tooltip window (a top-level window), created and
// destroyed alone: the owner-drawn controls build one when the pointer first enters them, and
// rebuild it as they are sized or scrolled once it exists.
#include <windows.h>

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

// The times of a round, in milliseconds: what creating (the panel, its items and controls
// built at WM_CREATE), showing, painting (the dialog and its controls, and the messages that
// left queued) and destroying (the window and the C++ object) the dialogs took.
struct RoundTimes {
  double create = 0, show = 0, paint = 0, destroy = 0;
  double Total() const { return create + show + paint + destroy; }
};

// kDialogs dialogs of the template and the skin file ("" for none); false on failure.
bool Round(UINT templateId, const wchar_t* skinFile, RoundTimes* times) {
  for (int i = 0; i < kDialogs; ++i) {
    double mark = Seconds();
    const auto lap = [&mark](double* phase) {
      const double now = Seconds();
      *phase += (now - mark) * 1000;
      mark = now;
    };
    {
      CSkinnedTestDialog dialog(skinFile);
      if (!dialog.Create(templateId)) return false;
      lap(&times->create);
      dialog.ShowWindow(SW_SHOWNOACTIVATE);
      lap(&times->show);
      dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      DispatchPending();
      lap(&times->paint);
      dialog.DestroyWindow();
      DispatchPending();
    }
    lap(&times->destroy);
  }
  return true;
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
  RoundTimes plain, skinned, controls;
  const auto keepBest = [](int round, const RoundTimes& times, RoundTimes* best) {
    if (round == 0 || times.Total() < best->Total()) *best = times;
  };
  for (int round = 0; round < kRounds; ++round) {
    RoundTimes p, s, c;
    if (!Round(IDD_SKINNED_TEST, L"", &p) || !Round(IDD_SKINNED_TEST, L"Test.xml", &s) ||
        !Round(IDD_PLAIN_CONTROLS_TEST, L"", &c))
      return 3;
    keepBest(round, p, &plain);
    keepBest(round, s, &skinned);
    keepBest(round, c, &controls);
  }
  const double tooltip = TooltipWindow();
  if (tooltip < 0) return 3;
  FILE* report = _wfopen(argv[2], L"w");
  if (!report) return 4;
  const auto perDialog = [](double ms) { return ms / kDialogs; };
  std::fprintf(report, "plain_ms: %.1f\nskinned_ms: %.1f\nper_plain_dialog_ms: %.2f\nper_skinned_dialog_ms: %.2f\n",
               plain.Total(), skinned.Total(), perDialog(plain.Total()), perDialog(skinned.Total()));
  std::fprintf(report, "per_dialog_ms plain / skinned: create %.2f / %.2f, show %.2f / %.2f, paint %.2f / %.2f, destroy %.2f / %.2f\n",
               perDialog(plain.create), perDialog(skinned.create), perDialog(plain.show), perDialog(skinned.show),
               perDialog(plain.paint), perDialog(skinned.paint), perDialog(plain.destroy), perDialog(skinned.destroy));
  std::fprintf(report, "per_dialog_ms with the eight controls as standard windows, no skin: %.2f (that / skinned: %.2f)\n",
               perDialog(controls.Total()), controls.Total() / skinned.Total());
  std::fprintf(report,
               "tooltip_window_ms: %.2f (the controls build theirs when the pointer first enters them)\n"
               "ratio: %.2f\n",
               tooltip, plain.Total() / skinned.Total());
  std::fclose(report);
  return 0;
}
