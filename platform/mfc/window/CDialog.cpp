/*
 * Runs dialogs built from templates, modal or modeless. Both kinds get their window from
 * CreateDlgIndirect; DoModal also disables the owner beforehand, runs a message loop and then
 * undoes its changes in a fixed order. The controls are filled at start-up and read back on OK
 * through UpdateData, whose failure ends the dialog in the first case and keeps it open in the
 * second. The continue flag and the modal result, held in the object, link EndDialog with the
 * waiting DoModal.
 */
#include "afximpl.h"

namespace {

bool IsResourceId(LPCTSTR name) { return IS_INTRESOURCE(name); }

// The style and position of a DIALOG or DIALOGEX template.
struct TemplateLayout {
  DWORD style;
  short x;
  short y;
};

// The two kinds keep the style and position at different offsets: the style is the first field of
// a plain template, but comes after 12 bytes in an extended one.
TemplateLayout LayoutOf(LPCDLGTEMPLATE dialog) {
  // A DIALOGEX template starts with the version 1 and the signature 0xFFFF.
  const auto* words = reinterpret_cast<const WORD*>(dialog);
  if (words[0] == 1 && words[1] == 0xFFFF) {
    struct DialogEx {
      WORD dlgVer;
      WORD signature;
      DWORD helpID;
      DWORD exStyle;
      DWORD style;
      WORD cDlgItems;
      short x;
      short y;
    };
    const auto* ex = reinterpret_cast<const DialogEx*>(dialog);
    return {ex->style, ex->x, ex->y};
  }
  return {dialog->style, dialog->x, dialog->y};
}

}  // namespace

// Climbs to a window that is not a child, since only such a window can own a dialog. If top is
// given, a different enabled window at the root of the chain is disabled and returned there, and
// the caller must enable it again. With no parent given, the last active popup becomes the owner,
// so that the dialog opens above it.
HWND AfxGetSafeOwner(HWND parent, HWND* top) {
  HWND owner = parent ? parent : AfxGetSafeHwnd(AfxGetMainWnd());
  while (owner && (::GetWindowLongW(owner, GWL_STYLE) & WS_CHILD)) owner = ::GetParent(owner);
  HWND topLevel = owner;
  for (HWND up = owner; up; up = ::GetParent(up)) topLevel = up;
  if (!parent && owner) owner = ::GetLastActivePopup(owner);
  if (top) {
    *top = nullptr;
    if (topLevel && topLevel != owner && ::IsWindowEnabled(topLevel)) {
      *top = topLevel;
      ::EnableWindow(topLevel, FALSE);
    }
  }
  return owner;
}

// clang-format off
BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
  ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()
// clang-format on

CDialog::CDialog() : m_pParentWnd(nullptr), m_lpszTemplateName(nullptr), m_nIDHelp(0), m_hWndTop(nullptr) {}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd) : CDialog() {
  m_pParentWnd = pParentWnd;
  SetTemplateName(lpszTemplateName);
  if (IsResourceId(lpszTemplateName)) m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog(MAKEINTRESOURCEW(nIDTemplate), pParentWnd) {}

CDialog::~CDialog() {
  // The window goes while the object is still a dialog, so that it ends as one.
  if (m_hWnd) DestroyWindow();
}

// A name given as text is copied, so the caller's buffer may go away afterwards. A resource number
// is carried in the pointer value itself and must not be read as text.
void CDialog::SetTemplateName(LPCTSTR lpszTemplateName) {
  if (lpszTemplateName && !IsResourceId(lpszTemplateName)) {
    m_strTemplateName = lpszTemplateName;
    m_lpszTemplateName = m_strTemplateName;
  } else {
    m_lpszTemplateName = lpszTemplateName;
  }
}

LPCDLGTEMPLATE CDialog::LoadTemplate(HINSTANCE* hInst) const {
  if (!m_lpszTemplateName) return nullptr;
  *hInst = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG);
  HRSRC resource = ::FindResourceW(*hInst, m_lpszTemplateName, RT_DIALOG);
  HGLOBAL loaded = resource ? ::LoadResource(*hInst, resource) : nullptr;
  return loaded ? static_cast<LPCDLGTEMPLATE>(::LockResource(loaded)) : nullptr;
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
  SetTemplateName(lpszTemplateName);
  if (IsResourceId(lpszTemplateName) && m_nIDHelp == 0)
    m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
  HINSTANCE hInst = nullptr;
  LPCDLGTEMPLATE dialog = LoadTemplate(&hInst);
  return dialog ? CreateIndirect(dialog, pParentWnd, hInst) : FALSE;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) { return Create(MAKEINTRESOURCEW(nIDTemplate), pParentWnd); }

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst) {
  if (!pParentWnd) pParentWnd = AfxGetMainWnd();
  // The main window can be this very dialog, which cannot be its own parent.
  if (pParentWnd == this) pParentWnd = nullptr;
  return CreateDlgIndirect(lpDialogTemplate, pParentWnd, hInst);
}

BOOL CDialog::CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst) {
  if (m_hWnd || !lpDialogTemplate) return FALSE;
  if (!hInst) hInst = AfxGetResourceHandle();
  // Both are set before the window is created, because OnInitDialog runs during creation and the
  // outcome of an EndDialog there must not be overwritten.
  m_nModalResult = -1;
  m_nFlags |= WF_CONTINUEMODAL;
  AfxHookWindowCreate(this);
  HWND hWnd = ::CreateDialogIndirectParamW(hInst, lpDialogTemplate, AfxGetSafeHwnd(pParentWnd), AfxDlgProc, 0);
  if (!AfxUnhookWindowCreate()) PostNcDestroy();
  // EndDialog during OnInitDialog ends the dialog before it is shown.
  if (hWnd && !(m_nFlags & WF_CONTINUEMODAL)) {
    ::DestroyWindow(hWnd);
    hWnd = nullptr;
  }
  return hWnd != nullptr;
}

int CDialog::DoModal() {
  if (m_hWnd) return -1;
  HINSTANCE hInst = nullptr;
  LPCDLGTEMPLATE dialog = LoadTemplate(&hInst);
  if (!dialog) return -1;

  HWND parent = AfxGetSafeOwner(AfxGetSafeHwnd(m_pParentWnd), &m_hWndTop);
  bool enableParent = false;
  // An owner that was already disabled stays so: enableParent keeps it from being enabled at the
  // end.
  if (parent && ::IsWindowEnabled(parent)) {
    ::EnableWindow(parent, FALSE);
    enableParent = true;
  }
  if (CreateDlgIndirect(dialog, CWnd::FromHandle(parent), hInst)) {
    if (m_nFlags & WF_CONTINUEMODAL) {
      DWORD flags = MLF_SHOWONIDLE;
      if (GetStyle() & DS_NOIDLEMSG) flags |= MLF_NOIDLEMSG;
      RunModalLoop(flags);
    }
    // Hidden before the owner is enabled again, so that the owner becomes active.
    if (m_hWnd)
      SetWindowPos(nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  }
  if (enableParent) ::EnableWindow(parent, TRUE);
  // The owner is activated before the dialog is destroyed; otherwise Windows could pick another
  // application's window to activate.
  if (parent && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(parent);
  DestroyWindow();
  if (m_hWndTop && ::IsWindow(m_hWndTop)) ::EnableWindow(m_hWndTop, TRUE);
  m_hWndTop = nullptr;
  return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
  if (!m_hWnd) return;
  // WF_CONTINUEMODAL is tested too, since OnInitDialog can end the dialog before the loop has
  // started.
  if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) EndModalLoop(nResult);
  ::EndDialog(m_hWnd, nResult);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
  // The dialog manager calls the dialog procedure, which calls OnInitDialog.
  return Default();
}

BOOL CDialog::OnInitDialog() {
  if (!UpdateData(FALSE)) {
    EndDialog(-1);
    return FALSE;
  }
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;  // the user was told; the focus is on the control at fault
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
  // Escape in a multi-line edit cancels the dialog, as in any other control.
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_CANCEL) &&
      (::GetWindowLongW(pMsg->hwnd, GWL_STYLE) & ES_MULTILINE)) {
    wchar_t name[8] = {};
    ::GetClassNameW(pMsg->hwnd, name, 8);
    HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
    // The style bit means something else in other window classes, hence the check of the name. A
    // disabled Cancel button blocks Escape; a missing one does not.
    if (::lstrcmpiW(name, L"Edit") == 0 && (!cancel || ::IsWindowEnabled(cancel))) {
      SendMessage(WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    }
  }
  // Keyboard and mouse input of the dialog and its controls.
  bool input = (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) ||
               (pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST);
  return input && IsDialogMessage(pMsg);
}

// TRUE when the template leaves the place open: position 0, 0 and no style that decides it. A
// dialog without a named template also counts as open.
BOOL CDialog::CheckAutoCenter() {
  HINSTANCE hInst = nullptr;
  LPCDLGTEMPLATE dialog = LoadTemplate(&hInst);
  if (!dialog) return TRUE;
  TemplateLayout layout = LayoutOf(dialog);
  return !(layout.style & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN)) && layout.x == 0 && layout.y == 0;
}

void CDialog::NextDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, 0); }

void CDialog::PrevDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 1, 0); }

// TRUE marks the first argument as a window handle. NextDlgCtrl and PrevDlgCtrl pass 0 there,
// which makes it a direction: 0 forward, 1 back.
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl) SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), TRUE);
}

void CDialog::SetDefID(UINT nID) { SendMessage(DM_SETDEFID, nID); }

DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessageW(m_hWnd, DM_GETDEFID, 0, 0)); }

void CDialog::MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }
