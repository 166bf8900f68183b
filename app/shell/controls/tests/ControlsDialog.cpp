/*
 * Prepares the skin and fills the dialog that shows the program's controls. SelectControlsSkin has
 * to succeed before the dialog is created, because the controls are made from the skin by the
 * factory it installs. OnInitDialog then puts the controls into their test states and calls
 * FillLists. Controls are looked up by id, mostly with a cast to the expected class, and one that
 * is absent or of another class is skipped.
 */
#include "ControlsDialog.h"

#include <memory>

#include "CtrlFactory.h"
#include "FCPanelListBox.h"
#include "FCPanelListCtrl.h"
#include "FCSkinUIManager.h"
#include "RunValues.h"
#include "WndGuardItem.h"

namespace controlstest {

namespace {

const int kListColumnIds[] = {1000, 2000};
const wchar_t kListRow[] = L"<listitem_controls_row/>";
const wchar_t kUninstallRow[] = L"<listitem_controls_uninstall/>";
// Settings key "7": 2, daily at the set time.
const int kDailyUpdate = 2;

}  // namespace

std::wstring ControlsSkinRoot() {
  wchar_t build[MAX_PATH] = {};
  ::GetEnvironmentVariableW(L"ZYN_BINARY_DIR", build, MAX_PATH);
  // The variable's value is put straight after the drive, so /b gives Z:\b\test-data\app\controls
  // once the slashes are turned.
  std::wstring path = std::wstring(L"Z:") + build + L"/test-data/app/controls";
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

bool SelectControlsSkin(const std::wstring& root) {
  GetSkinUIManager()->SetSkinFolders((root + L"\\skin").c_str(), (root + L"\\custom").c_str());
  SetCtrlFactory(std::make_unique<CCtrlFactory>());
  return SelectSkin(L"Default", 2052) != FALSE;
}

CControlsDialog::CControlsDialog() : Base(IDD) { SetSkinFile(L"Controls.xml"); }

BOOL CControlsDialog::OnInitDialog() {
  // The base goes first, since the lookups below need the skin's controls to exist.
  Base::OnInitDialog();
  if (auto* on = dynamic_cast<CWndGuardItem*>(GetDlgItem(kGuardOn))) on->SetGuardState(TRUE);
  if (auto* disabled = dynamic_cast<CWndGuardItem*>(GetDlgItem(kGuardDisabled))) {
    disabled->SetGuardState(TRUE);
    disabled->EnableWindow(FALSE);
  }
  for (int id : {kTabScan, kSettingGeneral})
    if (CWnd* button = GetDlgItem(id)) button->SendMessage(BM_SETCHECK, BST_CHECKED);
  if (auto* slider = dynamic_cast<CSliderCtrl*>(GetDlgItem(kSlider))) {
    // The range has three positions, 0, 1 and 2, so 1 is the middle.
    slider->SetRange(0, 2, TRUE);
    slider->SetPos(1);
  }
  // Set before the mode text is shown, as that control reads the setting when it paints.
  GetAppSettings().m_nUpdateMode = kDailyUpdate;
  if (CWnd* mode = GetDlgItem(kUpdateMode)) mode->ShowWindow(SW_SHOWNA);
  FillLists();
  return TRUE;
}

void CControlsDialog::FillLists() {
  if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(kCombo))) {
    for (const wchar_t* text : {L"每天", L"每周", L"每月"}) combo->AddString(text);
    combo->SetCurSel(0);
  }
  if (auto* list = dynamic_cast<FCPanelListCtrl*>(GetDlgItem(kList))) {
    list->InsertColumn(0, L"文件", LVCFMT_LEFT, 220);
    list->InsertColumn(1, L"处理结果", LVCFMT_LEFT, 110);
    const wchar_t* rows[][2] = {{L"C:\\下载\\setup.exe", L"已清除"}, {L"D:\\工具\\patch.dll", L"已隔离"},
                                {L"C:\\Windows\\Temp\\a.vbs", L"已删除"}};
    for (int row = 0; row < 3; ++row) {
      const int index = list->InsertItem(row, L"");
      FCListItemRecord* record = list->NewItemRecord(list->RegisterItemTemplate(kListRow, kListColumnIds, 2));
      list->SetItemRecord(index, record);
      record->data.Value(L"name") = _variant_t(rows[row][0]);
      record->data.Value(L"state") = _variant_t(rows[row][1]);
    }
  }
  if (auto* safe = dynamic_cast<CListCtrl*>(GetDlgItem(kSafeList)))
    for (const wchar_t* text : {L"Zynvg.exe", L"notepad.exe", L"explorer.exe"}) safe->InsertItem(safe->GetItemCount(), text);
  if (auto* uninstall = dynamic_cast<FCPanelListBox*>(GetDlgItem(kUninstallList)))
    for (const wchar_t* name : {L"某某杀毒 2010", L"安全卫士 7.1"}) {
      const int row = uninstall->InsertItem(-1, L"", kUninstallRow);
      // The row's values go into its own record, found by the index InsertItem returned; a row
      // without a record stays unfilled.
      if (FCListItemRecord* record = uninstall->GetItemRecord(row)) record->data.Value(L"name") = _variant_t(name);
    }
}

}  // namespace controlstest
