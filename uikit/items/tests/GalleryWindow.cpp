// The control gallery: the sample skin's Gallery.xml (every item element and control type of
// the toolkit) in a skinned dialog on the screen, for the host test that drives and captures
// it (gallery_test.py).
//   uikit_gallery.exe SAMPLES_ROOT
// It gives the status items their switch values and the three-state items their states once,
// with the pointer off the dialog, paints, and prints "ready LEFT TOP RIGHT BOTTOM" (its window
// on the screen). The pointer's moves over the dialog outside a three-state item clear its
// hover, as they clear a hover the pointer gave it.
// Commands on standard input, each answered by "ready ..." once done and painted:
//   "hover ID [X Y]"    the real pointer to the client point of control ID (its centre when no
//                       point is given), waiting until the control knows the mouse is over it
//   "press ID [X Y]"    as hover, then the control's own WM_LBUTTONDOWN at that point
//   "release ID [X Y]"  the control's WM_LBUTTONUP at that point
//   "away"              the pointer off the dialog
//   "disable"           every control disabled
//   "quit" (or the end of the input) ends it.
#include <windows.h>

#include <sstream>
#include <string>

#include "FCButtonBase.h"
#include "FCCtrlCombobox.h"
#include "FCHeaderCtrl3Image.h"
#include "FCPanelWindowT.h"
#include "FCProgressCtrl.h"
#include "FCSkinUIManager.h"
#include "FCTabCtrl3Image.h"
#include "HostCommands.h"
#include "Samples.h"
#include "TestHelpers.h"
#include "skinned_dialog_ids.h"

namespace {

// The ids of Gallery.xml (uikit/tests/skingen.py, GALLERY).
const int kButtons = 2000, kButtonRows = 6;  // id = kButtons + 10 x row + column
const int kColumnChecked = 1, kColumnDisabled = 2;
const int kHeader = 2100, kTab = 2110, kEdit = 2120, kEditLines = 2121, kCombo = 2122;
const int kProgress[] = {2140, 2141, 2142};
const int kProgressPositions[] = {0, 50, 100};
// The three-state items, shown normal, hovered and pressed (their "tristate": bit 0 hover,
// bit 1 pressed); the status items' switches and the values they show.
const int kThreeState = 3000;
const long kTriStates[] = {0, 1, 3};
const wchar_t* const kSwitches[] = {L"gallery_guard_0", L"gallery_guard_1", L"gallery_guard_2"};
const wchar_t* const kSwitchValues[] = {L"on", L"off", L"paused"};

class CGalleryDialog : public FCParseWndTextBaseT<FCPanelWindowT<CDialog>> {
 public:
  typedef FCParseWndTextBaseT<FCPanelWindowT<CDialog>> Base;
  CGalleryDialog() : Base(IDD_SKINNED_TEST) { SetSkinFile(L"Gallery.xml"); }

  // The status items' switch values and the three-state items' states.
  void SetItemStates() {
    FCPanelItemTop* top = GetTopItem();
    if (!top) return;
    for (int index = 0; index < 3; ++index) top->SetSwitchValue(kSwitches[index], kSwitchValues[index]);
    FCPanelItemList items;
    top->CollectItems(&items);
    for (FCPanelItemBase* item : items)
      if (item->GetId() >= kThreeState && item->GetId() < kThreeState + 3)
        item->SetProperty(L"tristate", _variant_t(kTriStates[item->GetId() - kThreeState]));
    Invalidate(FALSE);
  }

 protected:
  BOOL OnInitDialog() override {
    Base::OnInitDialog();
    FillHeader();
    FillTabs();
    FillInputs();
    for (int index = 0; index < 3; ++index)
      if (auto* bar = dynamic_cast<FCProgressCtrl*>(GetDlgItem(kProgress[index]))) {
        bar->SetRange32(0, 100);
        bar->SetPos(kProgressPositions[index]);
      }
    for (int row = 0; row < kButtonRows; ++row) {
      if (CWnd* checked = GetDlgItem(kButtons + 10 * row + kColumnChecked)) checked->SendMessage(BM_SETCHECK, 1);
      if (CWnd* disabled = GetDlgItem(kButtons + 10 * row + kColumnDisabled)) disabled->EnableWindow(FALSE);
    }
    return FALSE;
  }

 private:
  void FillHeader() {
    auto* header = dynamic_cast<FCHeaderCtrl3Image*>(GetDlgItem(kHeader));
    if (!header) return;
    const struct {
      const char* text;
      int width;
    } columns[] = {{"文件名", 152}, {"威胁名称", 120}, {"处理结果", 116}};
    for (const auto& column : columns) {
      std::wstring text = uikittest::Wide(column.text);
      HDITEMW item = {};
      item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
      item.cxy = column.width;
      item.fmt = HDF_CENTER | HDF_STRING;
      item.pszText = &text[0];
      header->InsertItem(header->GetItemCount(), &item);
    }
  }

  void FillTabs() {
    auto* tab = dynamic_cast<FCTabCtrl3Image*>(GetDlgItem(kTab));
    if (!tab) return;
    tab->SetPadding(CSize(14, 7));
    for (const char* text : {"常规设置", "病毒查杀", "实时防护"})
      tab->InsertItem(tab->GetItemCount(), uikittest::Wide(text).c_str());
    tab->SetCurSel(1);
  }

  void FillInputs() {
    if (CWnd* edit = GetDlgItem(kEdit)) edit->SetWindowText(uikittest::Wide("D:\\下载\\新建文件夹").c_str());
    if (CWnd* lines = GetDlgItem(kEditLines))
      lines->SetWindowText(uikittest::Wide("每天中午 12 点快速扫描\r\n发现威胁时自动隔离").c_str());
    if (auto* combo = dynamic_cast<FCCtrlCombobox*>(GetDlgItem(kCombo))) {
      for (const char* text : {"快速扫描", "全盘扫描", "自定义扫描"}) combo->AddString(uikittest::Wide(text).c_str());
      combo->SetItemHeight(-1, 22);
      combo->SetCurSel(0);
    }
  }
};

void PaintEverything(CWnd& dialog) {
  dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  uikittest::PumpMessagesUntil([] { return false; }, 100);
  dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void ReportReady(CGalleryDialog& dialog) {
  PaintEverything(dialog);
  CRect window;
  dialog.GetWindowRect(&window);
  uikittest::PrintLine("ready " + std::to_string(window.left) + " " + std::to_string(window.top) + " " +
                       std::to_string(window.right) + " " + std::to_string(window.bottom));
}

// The pointer to the screen's corner, off the dialog, and the moves it made dispatched.
void MoveAway() {
  ::SetCursorPos(0, 0);
  uikittest::PumpMessagesUntil([] { return false; }, 300);
}

// The control's client point: the one given, else its centre.
CPoint PointIn(CWnd* control, std::istringstream& words) {
  CPoint point;
  if (words >> point.x >> point.y) return point;
  CRect client;
  control->GetClientRect(&client);
  return client.CenterPoint();
}

void Hover(CWnd* control, CPoint point) {
  CPoint screen = point;
  control->ClientToScreen(&screen);
  ::SetCursorPos(screen.x, screen.y);
  const auto* tracked = dynamic_cast<FCTrackWndBaseImpl*>(control);
  uikittest::PumpMessagesUntil([&] { return tracked && tracked->IsMouseTracked(); }, 3000);
  uikittest::PumpMessagesUntil([] { return false; }, 100);
}

void Run(CGalleryDialog& dialog, const std::string& line) {
  std::istringstream words(line);
  std::string command;
  int id = 0;
  words >> command;
  if (command == "away") {
    MoveAway();
  } else if (command == "disable") {
    for (CWnd* child = dialog.GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
      child->EnableWindow(FALSE);
  } else if (words >> id) {
    CWnd* control = dialog.GetDlgItem(id);
    if (!control) return uikittest::PrintLine("no control " + std::to_string(id));
    const CPoint point = PointIn(control, words);
    if (command == "hover" || command == "press") Hover(control, point);
    if (command == "press") control->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    if (command == "release") control->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
  }
  ReportReady(dialog);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  uikittest::UseSkinFolders(std::wstring(argv[1]));
  if (!SelectSkin(L"Default", 2052)) return 5;
  CGalleryDialog dialog;
  if (!dialog.Create(IDD_SKINNED_TEST)) return 3;
  dialog.ShowWindow(SW_SHOWNOACTIVATE);
  MoveAway();
  dialog.SetItemStates();
  ReportReady(dialog);
  uikittest::RunHostCommands([&](const std::string& line) { Run(dialog, line); }, &dialog);
  dialog.DestroyWindow();
  return 0;
}
