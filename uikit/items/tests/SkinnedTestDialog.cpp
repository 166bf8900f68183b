/*
 * Hosts a skinned dialog and records what reaches it, so that its behaviour can be checked from
 * the logs afterwards. Handlers note the state they see before Base acts on the message, which
 * makes the order inside them matter. Switches such as exchangeMissing, handleEvent and
 * passSysCommands change how single steps respond. Texts travel between the members and the
 * controls through DoDataExchange, and clicks on items come back as posted commands.
 */
#include "SkinnedTestDialog.h"

#include "FCPanelItemWIN32Ctrl.h"

namespace uikittest {

namespace {

// The "#" texts the dialog gives its controls, translated after OnInitDialog.
const struct {
  int id;
  const wchar_t* text;
} kTexts[] = {
    {IDC_TEST_TITLE, L"#Test.Title"},          {IDC_TEST_NAME_LABEL, L"#Test.Label.Name"},
    {IDC_TEST_PATH_LABEL, L"#Test.Label.Path"}, {IDC_TEST_STATUS, L"#Test.Status"},
    {IDC_TEST_START_LABEL, L"#Test.Button.Start"}, {IDC_TEST_CANCEL_LABEL, L"#Test.Button.Cancel"},
};

// The design's text colours.
const COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
const COLORREF kText = RGB(0x1F, 0x23, 0x29);
const COLORREF kSecondary = RGB(0x6B, 0x74, 0x80);
// The edits' text starts this far inside their frame; a static in an edit's place draws its
// text there too.
const int kTextMargin = 6;

}  // namespace

// clang-format off
BEGIN_MESSAGE_MAP(CSkinnedTestDialog, CSkinnedTestDialog::Base)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_SYSCOMMAND()
  ON_WM_CLOSE()
  ON_WM_NCACTIVATE()
  ON_WM_DRAWITEM()
END_MESSAGE_MAP()
// clang-format on

CSkinnedTestDialog::CSkinnedTestDialog(const wchar_t* skinFile) : Base(IDD_SKINNED_TEST) {
  SetSkinFile(skinFile);
  name = L"\u6BCF\u65E5\u5FEB\u901F\u626B\u63CF";                    // 每日快速扫描
  path = L"C:\\Users\\\u7528\u6237\\\u6587\u6863";                 // C:\Users\用户\文档
}

int CSkinnedTestDialog::OnCreate(LPCREATESTRUCT create) {
  topItemAtCreate = GetTopItem() != nullptr;
  return Base::OnCreate(create);
}

BOOL CSkinnedTestDialog::OnInitDialog() {
  topItemAtInitDialog = GetTopItem() != nullptr;
  controlsAtInitDialog = GetDlgItem(IDC_TEST_NAME) != nullptr;
  for (const auto& text : kTexts)
    if (CWnd* control = GetDlgItem(text.id)) control->SetWindowText(text.text);
  Base::OnInitDialog();
  for (int id : {IDC_TEST_NAME, IDC_TEST_PATH})
    if (CWnd* edit = GetDlgItem(id)) edit->SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(kTextMargin, kTextMargin));
  // The focus in the name, nothing selected.
  if (CWnd* edit = GetDlgItem(IDC_TEST_NAME)) {
    edit->SetFocus();
    // A start of -1 removes the selection without selecting other text.
    edit->SendMessage(EM_SETSEL, static_cast<WPARAM>(-1), 0);
  }
  // FALSE keeps the focus set above; TRUE would let the dialog manager move it to its default
  // control.
  return FALSE;
}

// Searches the item tree instead of the dialog's child windows; without a top item the list stays
// empty and the result is null.
CWnd* CSkinnedTestDialog::HostedControl(int id) const {
  FCPanelItemList items;
  if (FCPanelItemTop* top = GetTopItem()) top->CollectItems(&items);
  for (FCPanelItemBase* item : items)
    if (auto* control = dynamic_cast<FCPanelItemWIN32Ctrl*>(item))
      if (control->GetCtrlId() == id) return control->GetControl();
  return nullptr;
}

void CSkinnedTestDialog::DoDataExchange(CDataExchange* pDX) {
  Base::DoDataExchange(pDX);
  reloadingSeen.push_back(IsReloadingData() != FALSE);
  DDX_Text(pDX, IDC_TEST_NAME, name);
  if (exchangeMissing) DDX_Text(pDX, kMissingControl, name);
  // Shares the edit with name: when loading, number is written second and its text stays; when
  // saving, both read the same text.
  if (exchangeNumber) DDX_Text(pDX, IDC_TEST_NAME, number);
  DDX_Text(pDX, IDC_TEST_PATH, path);
}

void CSkinnedTestDialog::OnSize(UINT type, int cx, int cy) {
  const FCPanelItemTop* top = GetTopItem();
  // Taken before Base handles the message, so the pair shows the new client size beside the top
  // item's size at that moment; (-1, -1) marks a missing top item.
  sizes.push_back({CSize(cx, cy), top ? top->GetSize() : CSize(-1, -1)});
  Base::OnSize(type, cx, cy);
}

void CSkinnedTestDialog::OnItemEvent(UINT message, WPARAM, LPARAM, int itemId, const _bstr_t& event, BOOL* handled) {
  const std::wstring text(event, event.length());
  itemEvents.push_back({message, itemId, text});
  if (text == handleEvent) *handled = TRUE;
  // Other messages are logged above but start no command. Posting lets this handler return before
  // the command runs, and it happens even when handled was set.
  if (message != WM_LBUTTONUP) return;
  if (text == L"minimize") PostMessage(WM_COMMAND, kPanelCommandMinimize);
  if (text == L"close") PostMessage(WM_COMMAND, kPanelCommandClose);
}

void CSkinnedTestDialog::OnLButtonDown(UINT flags, CPoint point) {
  ++buttonDowns;
  Base::OnLButtonDown(flags, point);
}

void CSkinnedTestDialog::OnSysCommand(UINT id, LPARAM lParam) {
  // Windows uses the low four bits internally, so 0xF012 is logged as 0xF010; Base still gets the
  // full id.
  sysCommands.push_back(id & 0xFFF0);
  if (passSysCommands) Base::OnSysCommand(id, lParam);
}

// Base is not called, so a close request is only counted and the window stays.
void CSkinnedTestDialog::OnClose() { ++closeRequests; }

BOOL CSkinnedTestDialog::OnNcActivate(BOOL active) {
  // Reads the dialog's own style bit, which a hidden parent does not affect.
  visibleDuringNcActivate.push_back((GetStyle() & WS_VISIBLE) != 0);
  return Base::OnNcActivate(active);
}

void CSkinnedTestDialog::OnDrawItem(int id, LPDRAWITEMSTRUCT draw) {
  CWnd* control = GetDlgItem(id);
  if (!control || draw->CtlType != ODT_STATIC) return Base::OnDrawItem(id, draw);
  CString text;
  control->GetWindowText(text);
  CDC* dc = CDC::FromHandle(draw->hDC);
  // Restoring at the end takes the control's font out of a DC that belongs to the sender.
  const int saved = dc->SaveDC();
  if (CFont* font = control->GetFont()) dc->SelectObject(font);
  dc->SetBkMode(TRANSPARENT);
  const bool onBrand = id == IDC_TEST_TITLE || id == IDC_TEST_START_LABEL;
  const bool label = id == IDC_TEST_NAME_LABEL || id == IDC_TEST_PATH_LABEL;
  dc->SetTextColor(onBrand ? kWhite : label ? kSecondary : kText);
  const bool centred = id == IDC_TEST_START_LABEL || id == IDC_TEST_CANCEL_LABEL;
  CRect rect(draw->rcItem);
  // With a left edge of 10 the text starts at 17.
  if (id == IDC_TEST_PATH) rect.left += kTextMargin + 1;  // where the edit's text stood
  dc->DrawText(text, &rect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | (centred ? DT_CENTER : DT_LEFT));
  dc->RestoreDC(saved);
}

LRESULT CSkinnedTestDialog::OnTaskbarCreated() {
  const LRESULT result = Tray(L"taskbarcreated");
  AddIcon(this, IDI_TEST_SHIELD, trayTip.c_str());
  return result;
}

// Returns the log's length after adding the call, so the first call gives 1 and the second 2, and
// a result identifies its entry.
LRESULT CSkinnedTestDialog::Tray(const wchar_t* call) {
  trayCalls.push_back(call);
  return static_cast<LRESULT>(trayCalls.size());
}

}  // namespace uikittest
