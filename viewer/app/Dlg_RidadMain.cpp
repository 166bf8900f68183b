/*
 * Hosts the quarantine list and passes the list buttons on to it: the list deletes, searches and
 * restores, while this window places it and shows or hides the controls around it. OnInitDialog
 * creates the list after the window and skin are set up, because the skin may give its place, and
 * leaves the list controls hidden until ShowListControls is called with true. The search keeps its
 * position in m_nFoundRow, which typing sets anew and find-next moves on.
 */
#include "Dlg_RidadMain.h"

#include "Dlg_DropConfirm.h"
#include "resource.h"

namespace {

// Without a skin the list takes the client area less these margins.
constexpr int kListMarginX = 9;
constexpr int kListMarginTop = 98;
constexpr int kListMarginBottom = 110;
// The controls that show only while the list has rows.
const int kListControls[] = {IDC_RESTORE_ALL, IDC_FIND_NEXT, IDC_SEARCH_TEXT, IDC_EMPTY_ALL};

}  // namespace

BEGIN_MESSAGE_MAP(CDlg_RidadMain, CRidadDialog)
  ON_WM_SYSCOMMAND()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_NOTIFY(NM_CUSTOMDRAW, IDC_QUARANTINE_LIST, OnCustomDrawList)
  ON_BN_CLICKED(IDC_EMPTY_ALL, OnEmptyAll)
  ON_COMMAND(IDC_BRING_TO_FRONT, OnBringToFront)
  ON_COMMAND(IDC_MINIMIZE, OnMinimize)
  ON_BN_CLICKED(IDC_FIND_NEXT, OnFindNext)
  ON_EN_CHANGE(IDC_SEARCH_TEXT, OnSearchChange)
  ON_BN_CLICKED(IDC_RESTORE_ALL, OnRestoreAll)
END_MESSAGE_MAP()

CDlg_RidadMain::CDlg_RidadMain(CWnd* pParent, IStowbinLib& library)
    : CRidadDialog(IDD_ZYNRIDAD_DIALOG, L"Ridad.xml", pParent), m_list(library) {}

BOOL CDlg_RidadMain::OnInitDialog() {
  CRidadDialog::OnInitDialog();
  // FALSE gives this window its own copy of the system menu, which may then be changed without
  // touching other windows.
  if (CMenu* menu = GetSystemMenu(FALSE)) {
    const CString about = LoadText(IDS_ABOUTBOX);
    if (!about.IsEmpty()) {
      menu->AppendMenu(MF_SEPARATOR);
      menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
    }
  }
  InitDialogWindow(false);
  CRect place;
  // When the skin gives no place, a client area of 600 by 400 puts the list from (9, 98) to (591,
  // 290).
  if (!SkinItemRect(IDC_LIST_PLACE, &place)) {
    GetClientRect(&place);
    place.left += kListMarginX;
    place.top += kListMarginTop;
    place.right -= kListMarginX;
    place.bottom -= kListMarginBottom;
  }
  m_list.Create(WS_CHILD | WS_VISIBLE | LVS_SINGLESEL, place, this, IDC_QUARANTINE_LIST, this);
  m_list.SetupColumns();
  ShowListControls(false);
  return TRUE;
}

void CDlg_RidadMain::ShowLoadingCount(int count) {
  CString text;
  text.Format(L"正在读取隔离文件：%d 个", count);
  SetDlgItemText(IDC_LOADING_TEXT, text);
}

void CDlg_RidadMain::EndLoading() {
  ShowControl(IDC_LOADING_TEXT, false);
  InvalidateWindowTree(this);
}

void CDlg_RidadMain::ShowListControls(bool hasItems) {
  ShowSkinItem(IDC_LIST_PANEL, hasItems);
  for (int id : kListControls) ShowControl(id, hasItems);
  InvalidateWindowTree(this);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CDlg_RidadMain::OnSysCommand(UINT nID, LPARAM lParam) {
  // Windows uses the low four bits of a system command itself, so they are masked off before
  // comparing; IDM_ABOUTBOX must have them clear to match.
  if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
    CDialog about(IDD_ABOUTBOX, this);
    about.DoModal();
    return;
  }
  CRidadDialog::OnSysCommand(nID, lParam);
}

void CDlg_RidadMain::OnPaint() {
  if (!IsIconic()) {
    CRidadDialog::OnPaint();
    return;
  }
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  // Centres the icon with halves rounded up: a client 39 wide and an icon 32 wide give (39 - 32 +
  // 1) / 2 = 4.
  const int x = (client.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2;
  dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CDlg_RidadMain::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CDlg_RidadMain::OnCustomDrawList(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = m_list.OnCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR));
}

void CDlg_RidadMain::OnEmptyAll() {
  CDlg_DropConfirm confirm(this);
  // Closing the box in another way than OK also ends here, before anything is deleted.
  if (confirm.DoModal() != IDOK) return;
  m_list.DeleteAll();
  ShowListControls(false);
}

void CDlg_RidadMain::OnBringToFront() {
  const HWND foreground = ::GetForegroundWindow();
  const DWORD foregroundThread = foreground ? ::GetWindowThreadProcessId(foreground, nullptr) : 0;
  const DWORD ownThread = ::GetCurrentThreadId();
  // Windows restricts who may take the foreground; sharing input with the thread that has it helps
  // the call below to succeed. Nothing is attached when there is no foreground window or it
  // belongs to this thread.
  const bool attached = foregroundThread && foregroundThread != ownThread &&
                        ::AttachThreadInput(foregroundThread, ownThread, TRUE);
  SetForegroundWindow();
  // Detached straight away, and only if the attach worked, because threads that share input can
  // hold each other up.
  if (attached) ::AttachThreadInput(foregroundThread, ownThread, FALSE);
  ShowWindow(SW_SHOWNORMAL);
}

void CDlg_RidadMain::OnMinimize() { ShowWindow(SW_MINIMIZE); }

CString CDlg_RidadMain::SearchText() const {
  CString text;
  GetDlgItemText(IDC_SEARCH_TEXT, text);
  return text;
}

// Each edit searches again from row 0, so find-next goes on from the match of the new text.
void CDlg_RidadMain::OnSearchChange() { m_nFoundRow = m_list.Find(SearchText(), 0); }

void CDlg_RidadMain::OnFindNext() {
  const CString text = SearchText();
  // Find-next needs at least 3 characters, while typing searches at any length. After a match in
  // row 4 it starts from row 5.
  if (text.GetLength() > 2) m_nFoundRow = m_list.Find(text, m_nFoundRow + 1);
}

void CDlg_RidadMain::OnRestoreAll() { m_list.OnRestoreAll(); }
