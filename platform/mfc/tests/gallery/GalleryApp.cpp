// The gallery: an application of the window layer that shows every wrapper in one dialog and
// reports (GalleryRecord.h) what the framework did. Its course:
//   1. InitInstance creates the main dialog and checks, outside any message: the order of the
//      creation messages, the styles of PreSubclassWindow, GetDlgItem's and GetCurrentBitmap's
//      objects, reflection to controls, data-exchange faults and exceptions in handlers; it
//      leaves a temporary object behind.
//   2. The message loop: at its first idle time the temporary is gone; a save-file dialog is
//      accepted; the modal data-exchange dialog opens beside the main window and reports
//      "ready" with the screen point of the control that has a tooltip.
//   3. The test moves the pointer there ("tooltip_shown"), takes its screenshot and writes
//      "finish" on stdin: the exchange dialog takes new values and closes with OK.
//   4. Two nested modal dialogs: the inner one posts WM_QUIT(7); both loops end and the program
//      ends with exit code 7.
// DoMessageBox records every framework prompt ("box=<prompt id>:<text>") instead of showing it.
#include <afximpl.h>
#include <afxwin.h>

#include <string>
#include <thread>

#include "GalleryDialogs.h"
#include "GalleryRecord.h"

namespace {

std::wstring Join(const std::vector<std::wstring>& parts) {
  std::wstring joined;
  for (const std::wstring& part : parts) joined += (joined.empty() ? L"" : L",") + part;
  return joined;
}

std::wstring Flag(bool value) { return value ? L"1" : L"0"; }

class CGalleryApp : public CWinApp {
 public:
  BOOL InitInstance() override;
  BOOL OnIdle(LONG lCount) override;
  int ExitInstance() override;
  int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) override;

 private:
  void CheckCreation();
  void CheckObjects();
  void CheckReflection();
  void CheckDataExchange();
  void CheckExceptions();
  void StartInput();

  CGalleryDlg m_dialog;
  bool m_idleChecked = false;
};

CGalleryApp theApp;

BOOL CGalleryApp::InitInstance() {
  m_pMainWnd = &m_dialog;
  if (!m_dialog.Create(IDD_GALLERY)) return FALSE;
  m_dialog.SetWindowPos(nullptr, 12, 12, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  m_dialog.ShowWindow(SW_SHOW);
  m_dialog.UpdateWindow();
  CheckCreation();
  CheckObjects();
  CheckReflection();
  CheckDataExchange();
  CheckExceptions();
  StartInput();
  return TRUE;
}

void CGalleryApp::CheckCreation() {
  std::vector<std::wstring> names;
  for (UINT message : m_dialog.m_creation) names.push_back(MessageName(message));
  Record(L"creation_order", Join(names));
  COwnerList& list = m_dialog.m_ownerList;
  Record(L"ownerlist_variable", Flag(list.GetStyle() & LBS_OWNERDRAWVARIABLE));
  Record(L"ownerlist_measured", list.m_measureCount);
  std::vector<std::wstring> heights;
  for (int row = 0; row < list.GetCount(); ++row) heights.push_back(std::to_wstring(list.GetItemHeight(row)));
  Record(L"ownerlist_heights", Join(heights));
}

void CGalleryApp::CheckObjects() {
  Record(L"getdlgitem_attached", Flag(m_dialog.GetDlgItem(IDC_OWNERBUTTON) == &m_dialog.m_ownerButton));
  CWnd* plain = m_dialog.GetDlgItem(IDC_PLAINLIST);
  Record(L"getdlgitem_temporary", Flag(plain && !CWnd::FromHandlePermanent(plain->m_hWnd)));
  m_dialog.m_temporaryProbe = plain ? plain->m_hWnd : nullptr;

  CClientDC screen(&m_dialog);
  {
    CBitmapDC memory(&screen, 40, 20);
    Record(L"current_bitmap_is_member", Flag(memory.GetCurrentBitmap() == &memory.m_bitmap));
    CBitmap* previous = memory.SelectObject(memory.m_pOldBitmap);
    Record(L"select_answers_member", Flag(previous == &memory.m_bitmap));
    memory.m_hOldBitmap = nullptr;
    // A caller that detaches the bitmap from the member keeps it after the DC is gone.
    HGDIOBJ kept = memory.m_bitmap.Detach();
    memory.DeleteDC();
    Record(L"detached_bitmap_kept", Flag(::GetObjectType(kept) == OBJ_BITMAP));
    ::DeleteObject(kept);
  }
  CHeaderCtrl* header = m_dialog.m_results.GetHeaderCtrl();
  Record(L"header_items", header ? header->GetItemCount() : -1);
  std::vector<std::wstring> checks;
  for (int row = 0; row < m_dialog.m_results.GetItemCount(); ++row)
    checks.push_back(std::to_wstring(m_dialog.m_results.GetCheck(row)));
  Record(L"listctrl_checks", Join(checks));
  HTREEITEM computer = m_dialog.m_folders.GetRootItem();
  Record(L"tree_first_child",
         static_cast<LPCTSTR>(m_dialog.m_folders.GetItemText(m_dialog.m_folders.GetChildItem(computer))));
  int lower = 0;
  int upper = 0;
  m_dialog.m_progress.GetRange(lower, upper);
  Record(L"progress", std::to_wstring(lower) + L"," + std::to_wstring(m_dialog.m_progress.GetPos()) + L"," +
                          std::to_wstring(upper));
  CMenu* menu = m_dialog.GetMenu();
  CString first;
  if (menu) menu->GetMenuString(0, first, MF_BYPOSITION);
  Record(L"menu", std::to_wstring(menu ? menu->GetMenuItemCount() : 0) + L"," + static_cast<LPCTSTR>(first) + L"," +
                      std::to_wstring(menu ? menu->GetSubMenu(0)->GetMenuItemCount() : 0));
  CRect bitmapButton;
  m_dialog.m_bitmapButton.GetWindowRect(&bitmapButton);
  Record(L"bitmapbutton_size", std::to_wstring(bitmapButton.Width()) + L"x" + std::to_wstring(bitmapButton.Height()));
}

void CGalleryApp::CheckReflection() {
  auto click = [this] {
    m_dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_REFLECT, BN_CLICKED), reinterpret_cast<LPARAM>(m_dialog.m_reflect.m_hWnd));
    std::wstring trace = Join(m_dialog.m_clickTrace);
    m_dialog.m_clickTrace.clear();
    return trace;
  };
  m_dialog.m_reflect.m_handle = FALSE;
  Record(L"reflect_declined", click());
  m_dialog.m_reflect.m_handle = TRUE;
  Record(L"reflect_handled", click());
  // The dialog has no WM_DRAWITEM or WM_CTLCOLOR handler of its own: what these controls drew
  // reached them through reflection.
  m_dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Record(L"ownerbutton_drawn", Flag(m_dialog.m_ownerButton.m_drawCount > 0));
  Record(L"ownerlist_drawn", Flag(m_dialog.m_ownerList.m_drawCount > 0));
  Record(L"colored_static_reflected", Flag(m_dialog.m_colored.m_colorCount > 0));
}

void CGalleryApp::CheckDataExchange() {
  CFaultsDlg faults;
  if (!faults.Create(IDD_FAULTS, &m_dialog)) return;
  faults.SetDlgItemText(IDC_NUMBER, L"12abc");
  Record(L"ddx_not_a_number", Flag(faults.UpdateData(TRUE)));
  faults.SetDlgItemText(IDC_NUMBER, L" 4096 ");
  BOOL saved = faults.UpdateData(TRUE);
  Record(L"ddx_number", std::wstring(Flag(saved)) + L"," + std::to_wstring(faults.m_number));
  faults.m_withMissingControl = TRUE;
  Record(L"ddx_missing_control", Flag(faults.UpdateData(TRUE)));
}

void CGalleryApp::CheckExceptions() {
  m_dialog.SendMessage(WM_APP_THROW_MFC);
  Record(L"exception_mfc_survived", Flag(::IsWindow(m_dialog.m_hWnd)));
  m_dialog.SendMessage(WM_APP_THROW_STD);
  Record(L"exception_std_survived", Flag(::IsWindow(m_dialog.m_hWnd)));
}

// The test's commands: "finish" (or the end of the input) ends the exchange dialog.
void CGalleryApp::StartInput() {
  HWND main = m_dialog.m_hWnd;
  std::thread([main] {
    std::string line;
    char ch = 0;
    DWORD read = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &ch, 1, &read, nullptr) && read == 1) {
      if (ch != '\n') {
        line += ch;
        continue;
      }
      if (line == "finish") break;
      line.clear();
    }
    ::PostMessageW(main, WM_APP_FINISH, 0, 0);
  }).detach();
}

// The first idle time of the loop: the temporary object made in InitInstance is gone.
BOOL CGalleryApp::OnIdle(LONG lCount) {
  BOOL more = CWinApp::OnIdle(lCount);
  if (lCount >= 1 && !m_idleChecked) {
    m_idleChecked = true;
    bool gone = AfxGetThreadState()->m_mapHWND.LookupTemporary(m_dialog.m_temporaryProbe) == nullptr;
    Record(L"temporary_after_idle", gone ? L"gone" : L"kept");
    m_dialog.PostMessage(WM_APP_FILEDIALOG);
  }
  return more;
}

int CGalleryApp::ExitInstance() {
  m_dialog.DestroyWindow();
  Record(L"exit_code", static_cast<long long>(m_msgCur.wParam));
  return CWinApp::ExitInstance();
}

int CGalleryApp::DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT nIDPrompt) {
  Record(L"box", std::to_wstring(nIDPrompt) + L":" + lpszPrompt);
  return IDOK;
}

}  // namespace
