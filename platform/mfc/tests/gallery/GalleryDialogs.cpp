/*
 * Runs the gallery's dialogs as a course of posted messages and records what each step yields. The
 * file dialog step posts the data-exchange step, which in turn posts the nested step; each opens
 * its dialog modally, so the next message is posted once that dialog has closed. While the
 * exchange dialog is up, m_pExchange points to it, and the finish message, arriving through its
 * modal loop, drives it to OK. Timers do the work that has to wait until a window is on the
 * screen.
 */
#include "GalleryDialogs.h"

#include <afxdlgs.h>

#include <stdexcept>

#include "GalleryRecord.h"

namespace {

constexpr UINT_PTR kReadyTimer = 2;
constexpr UINT_PTR kTipTimer = 3;
constexpr int kGap = 12;

std::wstring RectText(const CRect& rect) {
  return std::to_wstring(rect.left) + L"," + std::to_wstring(rect.top) + L"," + std::to_wstring(rect.right) + L"," +
         std::to_wstring(rect.bottom);
}

// WM_NCCALCSIZE also comes later, on resizing, so a caller that wants the creation order must drop
// repeats.
bool IsCreationMessage(UINT message) {
  return message == WM_NCCREATE || message == WM_NCCALCSIZE || message == WM_CREATE || message == WM_INITDIALOG;
}

// The system's file dialog among the thread's windows: a visible dialog without an object.
BOOL CALLBACK FindFileDialog(HWND window, LPARAM found) {
  wchar_t name[16] = {};
  ::GetClassNameW(window, name, 16);
  // #32770 is the system's dialog class, which the gallery's own dialogs share. Those have a
  // permanent CWnd in the map, so the last test rules them out.
  if (::IsWindowVisible(window) && ::lstrcmpW(name, L"#32770") == 0 && !CWnd::FromHandlePermanent(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    // FALSE ends the enumeration at the first match.
    return FALSE;
  }
  return TRUE;
}

// Accepts the file dialog the thread shows, as a user pressing its save button would.
void CALLBACK AcceptFileDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  // Called by the timer from inside the file dialog's own message loop, since DoModal is blocking
  // its caller.
  HWND dialog = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), FindFileDialog, reinterpret_cast<LPARAM>(&dialog));
  // Not shown yet: the timer stays alive and tries again at its next tick. Once the dialog is
  // found, the timer is killed before the post, so OK is pressed once.
  if (!dialog) return;
  ::KillTimer(nullptr, timer);
  ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

}  // namespace

// clang-format off
BEGIN_MESSAGE_MAP(CExchangeDlg, CBandDialog)
  ON_WM_TIMER()
  ON_NOTIFY(TTN_SHOW, 0, OnTooltipShow)
END_MESSAGE_MAP()
// clang-format on

CExchangeDlg::CExchangeDlg(CWnd* pParent) : CBandDialog(IDD_EXCHANGE, pParent) {}

void CExchangeDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_THREADS, m_threads);
  DDX_Text(pDX, IDC_LIBRARY, m_library);
  // Has to follow the DDX_Text of the same control, because a failed check puts the focus back on
  // the control exchanged last.
  DDV_MaxChars(pDX, m_library, 16);
  DDX_Check(pDX, IDC_CLOUD, m_cloud);
  DDX_CBString(pDX, IDC_MODE, m_mode);
}

BOOL CExchangeDlg::OnInitDialog() {
  // The base call below loads the members into the controls, and DDX_CBString looks for m_mode
  // among the entries, so the list must be filled first.
  for (const wchar_t* mode : {L"清除", L"隔离", L"仅报告"}) SendDlgItemMessage(IDC_MODE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(mode));
  CBandDialog::OnInitDialog();
  CString threads;
  CString library;
  // Reads the text back from the controls, not from the members, so the record proves that the
  // exchange took place.
  GetDlgItemText(IDC_THREADS, threads);
  GetDlgItemText(IDC_LIBRARY, library);
  Record(L"exchange_loaded", std::wstring(threads) + L"," + static_cast<LPCTSTR>(library));

  // Beside the main window, so that the screenshot shows both.
  CRect main;
  GetParent()->GetWindowRect(&main);
  CRect own;
  GetWindowRect(&own);
  int left = main.right + kGap;
  // If the right side has no room, the dialog is moved back inside the screen. With main.right
  // 500, a width of 400 and a screen of 800, left is 512, 912 exceeds 800, and left becomes 800 -
  // 400 - 12 = 388.
  if (left + own.Width() > ::GetSystemMetrics(SM_CXSCREEN)) left = ::GetSystemMetrics(SM_CXSCREEN) - own.Width() - kGap;
  SetWindowPos(nullptr, left, main.top + 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  m_tooltip.Create(this, TTS_ALWAYSTIP);
  m_tooltip.AddTool(GetDlgItem(IDOK), L"保存这些设置并关闭窗口");
  m_tooltip.SetDelayTime(TTDT_INITIAL, 200);
  m_tooltip.SetDelayTime(TTDT_AUTOPOP, 60000);
  m_tooltip.Activate(TRUE);
  // The report waits 300 ms so that the dialog, not yet visible here, is shown and placed when
  // OnTimer measures it.
  SetTimer(kReadyTimer, 300, nullptr);
  return TRUE;
}

BOOL CExchangeDlg::PreTranslateMessage(MSG* pMsg) {
  // The tool was added without subclassing, so the tooltip learns of mouse moves only through this
  // relay. It must come before the base call, which may consume the message.
  m_tooltip.RelayEvent(pMsg);
  return CBandDialog::PreTranslateMessage(pMsg);
}

void CExchangeDlg::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kTipTimer) {
    // Where the tip is shown, once it is.
    CRect tip;
    // The timer is left running, so this polls every 50 ms until the tip is visible and its
    // rectangle is final.
    if (!m_tooltip.IsWindowVisible()) return;
    KillTimer(kTipTimer);
    m_tooltip.GetWindowRect(&tip);
    Record(L"tooltip_rect", RectText(tip));
    return;
  }
  if (nIDEvent != kReadyTimer) return CBandDialog::OnTimer(nIDEvent);
  // SetTimer repeats, so it is killed to make the report once.
  KillTimer(kReadyTimer);
  CRect own;
  GetWindowRect(&own);
  CRect main;
  GetParent()->GetWindowRect(&main);
  Record(L"main_rect", RectText(main));
  Record(L"exchange_rect", RectText(own));
  // A point at the tool's lower edge: the tip then opens below the dialog, over no other window
  // of the program (Wine on a bare X display leaves a popup over a window of the same program
  // unpainted).
  CRect tool;
  GetDlgItem(IDOK)->GetWindowRect(&tool);
  // The bottom of a RECT is exclusive, so bottom - 2 is still inside the button: a tool at
  // 100,200,180,224 gives the point 116,222.
  CPoint point(tool.left + 16, tool.bottom - 2);
  Record(L"tool_point", std::to_wstring(point.x) + L"," + std::to_wstring(point.y));
  // Comes last, so a reader that waits for this line already has the rectangles and the point.
  Record(L"ready", 1);
}

void CExchangeDlg::OnTooltipShow(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  // The tip can be shown again whenever the mouse returns; the first time is the one recorded.
  if (m_tooltipShown) return;
  m_tooltipShown = true;
  Record(L"tooltip_shown", 1);
  // TTN_SHOW arrives before the tip is displayed, so its rectangle is read later, from the timer.
  SetTimer(kTipTimer, 50, nullptr);
}

void CExchangeDlg::Finish() {
  // The spaces make the integer exchange cope with padding around the number.
  SetDlgItemText(IDC_THREADS, L" 123 ");
  SetDlgItemText(IDC_LIBRARY, L"木马库");
  CheckDlgButton(IDC_CLOUD, BST_UNCHECKED);
  SendDlgItemMessage(IDC_MODE, CB_SETCURSEL, 0);
  // Sent, not posted: the OK handling has run when Finish returns, though DoModal returns only
  // after its loop unwinds.
  SendMessage(WM_COMMAND, IDOK);
}

void CFaultsDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_NUMBER, m_number);
  // IDC_MISSING has no control in the dialog, so setting the flag provokes the exchange's failure
  // path on demand.
  if (m_withMissingControl) DDX_Text(pDX, IDC_MISSING, m_text);
}

// clang-format off
BEGIN_MESSAGE_MAP(CNestedDlg, CDialog)
  ON_MESSAGE(WM_APP_INNER, OnInner)
END_MESSAGE_MAP()
// clang-format on

BOOL CNestedDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The outer dialog opens the inner one from its own modal loop; the inner one quits.
  if (m_inner)
    ::PostQuitMessage(7);
  else
    PostMessage(WM_APP_INNER);
  return TRUE;
}

LRESULT CNestedDlg::OnInner(WPARAM, LPARAM) {
  // Blocks here in a second modal loop, nested in the outer dialog's, so the inner result is
  // recorded before the outer one.
  CNestedDlg inner(this, true);
  Record(L"nested_inner", inner.DoModal());
  return 0;
}

// clang-format off
BEGIN_MESSAGE_MAP(CGalleryDlg, CBandDialog)
  ON_BN_CLICKED(IDC_REFLECT, OnReflectClicked)
  ON_MESSAGE(WM_APP_FILEDIALOG, OnFileDialog)
  ON_MESSAGE(WM_APP_EXCHANGE, OnExchange)
  ON_MESSAGE(WM_APP_FINISH, OnFinish)
  ON_MESSAGE(WM_APP_NESTED, OnNested)
  ON_MESSAGE(WM_APP_THROW_MFC, OnThrowMfc)
  ON_MESSAGE(WM_APP_THROW_STD, OnThrowStd)
END_MESSAGE_MAP()
// clang-format on

LRESULT CGalleryDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (IsCreationMessage(message)) {
    bool seen = false;
    // Keeps the first arrival of each message, so m_creation holds at most four entries.
    for (UINT earlier : m_creation) seen = seen || earlier == message;
    if (!seen) m_creation.push_back(message);
  }
  // Recording is passive: the message goes on unchanged.
  return CDialog::WindowProc(message, wParam, lParam);
}

void CGalleryDlg::DoDataExchange(CDataExchange* pDX) {
  // The DDX_Control lines attach the wrappers to the template's controls; before the first
  // exchange their window handles are null.
  DDX_Control(pDX, IDC_PUSH, m_push);
  DDX_Control(pDX, IDC_CHECK, m_check);
  DDX_Control(pDX, IDC_OWNERBUTTON, m_ownerButton);
  DDX_Control(pDX, IDC_BITMAPBUTTON, m_bitmapButton);
  DDX_Control(pDX, IDC_REFLECT, m_reflect);
  DDX_Control(pDX, IDC_VERSION, m_version);
  DDX_Control(pDX, IDC_COLORED, m_colored);
  DDX_Control(pDX, IDC_PATH, m_path);
  DDX_Control(pDX, IDC_SCHEDULE, m_schedule);
  DDX_Control(pDX, IDC_RESULTS, m_results);
  DDX_Control(pDX, IDC_TABS, m_tabs);
  DDX_Control(pDX, IDC_PROGRESS, m_progress);
  DDX_Control(pDX, IDC_LEVEL, m_level);
  DDX_Control(pDX, IDC_FOLDERS, m_folders);
  // Names the first button of the radio group; the value is an index within it, so 1 means the
  // second button.
  DDX_Radio(pDX, IDC_RADIO_QUICK, m_radio);
  DDX_Check(pDX, IDC_CHECK, m_autostart);
  DDX_Text(pDX, IDC_PATH, m_pathText);
}

BOOL CGalleryDlg::OnInitDialog() {
  CBandDialog::OnInitDialog();
  // Needs the wrappers that the base call has just attached through DoDataExchange.
  FillControls();
  return TRUE;
}

void CGalleryDlg::FillControls() {
  // The button and OnReflectClicked write to one vector, so its order shows who handled the click
  // first.
  m_reflect.m_trace = &m_clickTrace;
  m_bitmapButton.LoadBitmaps(IDB_SCAN_UP, IDB_SCAN_DOWN);
  // Takes its size from the bitmap, so the loading must come first.
  m_bitmapButton.SizeToContent();

  for (const wchar_t* item : {L"每天", L"每周", L"每月"}) m_schedule.AddString(item);
  m_schedule.SetCurSel(1);
  for (const wchar_t* item : {L"我的文档", L"下载", L"桌面", L"回收站"})
    SendDlgItemMessage(IDC_PLAINLIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));

  // The check boxes must exist before SetCheck is called on the rows below.
  m_results.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  m_results.InsertColumn(0, L"文件", LVCFMT_LEFT, 130);
  m_results.InsertColumn(1, L"病毒名", LVCFMT_LEFT, 122);
  m_results.InsertColumn(2, L"处理结果", LVCFMT_LEFT, 100);
  struct Row {
    const wchar_t* file;
    const wchar_t* threat;
    const wchar_t* outcome;
    BOOL checked;
  };
  const Row rows[] = {{L"C:\\下载\\setup.exe", L"Win32.Trojan.Agent", L"已清除", TRUE},
                      {L"D:\\工具\\crack.exe", L"Gen:Variant.Kazy", L"文件已删除", FALSE},
                      {L"E:\\autorun.inf", L"Worm.AutoRun", L"访问被拒绝", TRUE}};
  for (int i = 0; i < 3; ++i) {
    // The row has to exist before its other columns and its check mark can be set.
    m_results.InsertItem(i, rows[i].file);
    m_results.SetItemText(i, 1, rows[i].threat);
    m_results.SetItemText(i, 2, rows[i].outcome);
    m_results.SetCheck(i, rows[i].checked);
  }

  m_tabs.InsertItem(0, L"首页");
  m_tabs.InsertItem(1, L"扫描");
  m_tabs.InsertItem(2, L"设置");
  m_tabs.SetCurSel(1);
  m_progress.SetRange(0, 100);
  m_progress.SetPos(60);
  // Five positions, 0 to 4, so 2 is the middle.
  m_level.SetRange(0, 4, TRUE);
  m_level.SetTicFreq(1);
  m_level.SetPos(2);
  HTREEITEM computer = m_folders.InsertItem(L"我的电脑");
  for (const wchar_t* drive : {L"本地磁盘 (C:)", L"本地磁盘 (D:)", L"可移动磁盘 (E:)"}) m_folders.InsertItem(drive, computer);
  // An item without children does not expand, so this follows the drives.
  m_folders.Expand(computer, TVE_EXPAND);

  // Created in code: its PreSubclassWindow makes it owner-drawn with rows of their own heights.
  CRect rect(212, 104, 344, 150);
  // Turns dialog units into pixels: with base units of 8 by 16, 212,104,344,150 becomes
  // 424,208,688,300.
  MapDialogRect(&rect);
  m_ownerList.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT, rect, this,
                     IDC_OWNERLIST);
  for (const wchar_t* item : {L"隔离区：3 个文件", L"信任区：12 个文件", L"威胁：1 个待处理", L"上次扫描：今天", L"实时防护：已开启"})
    m_ownerList.AddString(item);
  // The dialog gives its font to the template's controls only; one created in code must be told.
  m_ownerList.SetFont(GetFont());
}

// Escape and the close command end up here; with no base call, neither ends the dialog.
void CGalleryDlg::OnCancel() {
  // The gallery closes only at the end of its course.
}

void CGalleryDlg::OnReflectClicked() { m_clickTrace.push_back(L"parent"); }

LRESULT CGalleryDlg::OnFileDialog(WPARAM, LPARAM) {
  wchar_t folder[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, folder);
  CFileDialog dialog(FALSE, L"txt", L"扫描报告.txt", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     L"文本文件 (*.txt)|*.txt|所有文件 (*.*)|*.*||", this);
  // The dialog keeps the pointer, so folder must outlive DoModal.
  dialog.m_ofn.lpstrInitialDir = folder;
  ::SetTimer(nullptr, 0, 200, AcceptFileDialog);
  int result = dialog.DoModal();
  Record(L"filedialog_result", result);
  Record(L"filedialog_name", static_cast<LPCTSTR>(dialog.GetFileName()));
  Record(L"filedialog_title_ext", std::wstring(dialog.GetFileTitle()) + L"|" + static_cast<LPCTSTR>(dialog.GetFileExt()));
  // Posted so that this handler returns before the next dialog opens.
  PostMessage(WM_APP_EXCHANGE);
  return 0;
}

LRESULT CGalleryDlg::OnExchange(WPARAM, LPARAM) {
  CExchangeDlg exchange(this);
  m_pExchange = &exchange;
  int result = exchange.DoModal();
  // The dialog is a local about to be destroyed; OnFinish tests for null.
  m_pExchange = nullptr;
  Record(L"exchange_result", result);
  // With Finish's input accepted this is 123,木马库,0,清除; a cancelled dialog would leave the initial
  // values.
  Record(L"exchange_saved", std::to_wstring(exchange.m_threads) + L"," + static_cast<LPCTSTR>(exchange.m_library) +
                                L"," + std::to_wstring(exchange.m_cloud) + L"," + static_cast<LPCTSTR>(exchange.m_mode));
  PostMessage(WM_APP_NESTED);
  return 0;
}

LRESULT CGalleryDlg::OnFinish(WPARAM, LPARAM) {
  if (m_pExchange) m_pExchange->Finish();
  return 0;
}

LRESULT CGalleryDlg::OnNested(WPARAM, LPARAM) {
  CNestedDlg outer(this, false);
  Record(L"nested_outer", outer.DoModal());
  return 0;
}

LRESULT CGalleryDlg::OnThrowMfc(WPARAM, LPARAM) { AfxThrowNotSupportedException(); }

LRESULT CGalleryDlg::OnThrowStd(WPARAM, LPARAM) { throw std::runtime_error("failed"); }
