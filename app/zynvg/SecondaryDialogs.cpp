/*
 * Small modal boxes that share one command path: releasing the button over a skinned button posts
 * WM_COMMAND, which the WindowProc overrides here or MFC's own handlers answer. Outcomes reach the
 * caller as DoModal's result; the count-down only answers IDOK and leaves the shut-down itself to
 * the caller. The about box's open flag and the shut-down function are shared by the whole
 * program.
 */
#include "SecondaryDialogs.h"

#include "FCController_Event.h"
#include "FCSkinUIManager.h"
#include "LanguageFormat.h"
#include "MainHelpers.h"
#include "RunValues.h"
#include "SuiteAddresses.h"

void CCommonDialogBase::OnItemEvent(UINT message, WPARAM, LPARAM, int itemId, const _bstr_t& event, BOOL* handled) {
  if (PostItemCommand(this, message, itemId, event)) *handled = TRUE;
}

// --- the message box ----------------------------------------------------------------------------

CDlg_Message::CDlg_Message(CWnd* pParentWnd, const CString& text)
    : CCommonDialogBase(IDD_MESSAGE, pParentWnd), m_strText(text), m_bForce(FALSE), m_bOkOnly(FALSE) {
  SetSkinFile(L"msg.xml");
}

BOOL CDlg_Message::OnInitDialog() {
  const CProtectSettings& settings = GetAppSettings();
  // Do-not-disturb mode entered automatically suppresses the box: the caller gets IDCANCEL without
  // the user being asked, so IDCANCEL must be the harmless answer.
  if (!m_bForce && settings.m_nGameMode && !settings.m_bGameModeByHand) {
    EndDialog(IDCANCEL);
    return FALSE;
  }
  if (m_bOkOnly) MovePanelItem(GetTopItem(), IDCANCEL, FALSE);
  return CCommonDialogBase::OnInitDialog();
}

void CDlg_Message::DoDataExchange(CDataExchange* pDX) {
  CCommonDialogBase::DoDataExchange(pDX);
  DDX_Text(pDX, 1100, m_strText);
}

LRESULT CDlg_Message::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == kCloseBox) {
    // Takes the IDCANCEL path, so the close box and the Cancel button give the same result.
    SendMessage(WM_COMMAND, IDCANCEL);
    return 0;
  }
  return CCommonDialogBase::WindowProc(message, wParam, lParam);
}

// --- the about box ------------------------------------------------------------------------------

namespace {

BOOL g_bAboutOpen = FALSE;

}  // namespace

CDlg_About::CDlg_About() : CCommonDialogBase(IDD_ABOUT, nullptr) { SetSkinFile(L"about.xml"); }

void CDlg_About::Show() {
  if (g_bAboutOpen) return;
  // DoModal pumps messages, so another request can arrive while the box is open; the flag turns it
  // away.
  g_bAboutOpen = TRUE;
  CDlg_About about;
  about.DoModal();
  g_bAboutOpen = FALSE;
}

BOOL CDlg_About::IsOpen() { return g_bAboutOpen; }

BOOL CDlg_About::OnInitDialog() {
  CCommonDialogBase::OnInitDialog();
  SetPanelItemText(GetTopItem(), kVersionText,
                   FormatLanguageText(GetLanguageCString(L"VG.About.Version"), {GetOwnVersion()}));
  return TRUE;
}

LRESULT CDlg_About::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == kHomePageLink) {
    const CString& site = CSuiteAddresses::Get().m_strWebSite;
    if (CSuiteAddresses::IsWebAddress(site)) OpenInExplorer(site);
    return 0;
  }
  if (message == WM_LBUTTONDOWN) {
    // A click anywhere on the box closes it, except on the link.
    const CPoint point(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    // Without a skin or a link item, onLink stays false and a click anywhere closes the box.
    FCPanelItemBase* link = GetTopItem() ? GetTopItem()->FindItemById(kHomePageLink) : nullptr;
    const BOOL onLink = link && CRect(link->ItemToWindow(CPoint(0, 0)), link->GetSize()).PtInRect(point);
    // Posted, so the base class handles this click before the dialog ends. A press on the link is
    // left alone: its release posts kHomePageLink.
    if (!onLink) PostMessage(WM_COMMAND, IDOK);
  }
  return CCommonDialogBase::WindowProc(message, wParam, lParam);
}

// --- the count-down before the shut-down --------------------------------------------------------

namespace {

BOOL ExitWindowsShutdown() { return ExitWindowsEx(EWX_SHUTDOWN | EWX_FORCEIFHUNG, SHTDN_REASON_FLAG_PLANNED); }

ShutdownFunction g_shutdown = ExitWindowsShutdown;

}  // namespace

BOOL ShutdownComputer() { return g_shutdown(); }

ShutdownFunction SetShutdownFunction(ShutdownFunction function) {
  const ShutdownFunction previous = g_shutdown;
  // Null puts the real shut-down back; the returned function lets the caller restore what was set
  // before.
  g_shutdown = function ? function : ExitWindowsShutdown;
  return previous;
}

// clang-format off
BEGIN_MESSAGE_MAP(CDlg_ClosePCNotify, CCommonDialogBase)
  ON_WM_TIMER()
END_MESSAGE_MAP()
// clang-format on

CDlg_ClosePCNotify::CDlg_ClosePCNotify(CWnd* pParentWnd)
    : CCommonDialogBase(IDD_CLOSE_PC_NOTIFY, pParentWnd), m_nSecondsLeft(kSeconds) {
  SetSkinFile(L"CloseComputerNotify.xml");
}

BOOL CDlg_ClosePCNotify::OnInitDialog() {
  CCommonDialogBase::OnInitDialog();
  // The figure stands out: the skin's face, large and bold.
  if (CWnd* figure = GetDlgItem(kSecondsText)) {
    LOGFONTW font = {};
    // A negative height asks for the character height in pixels, not the cell height.
    font.lfHeight = -kSecondsFontPx;
    font.lfWeight = FW_BOLD;
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(font.lfFaceName, L"\x5B8B\x4F53", LF_FACESIZE);  // 宋体, as the skin names it
    if (CFont* cached = GetCachedFont(font)) figure->SetFont(cached, FALSE);
  }
  SetTimer(kTimerId, kTimerMs, nullptr);
  ShowSeconds();
  return TRUE;
}

// The count drops after it is shown, so m_nSecondsLeft runs one below the visible figure: when 20
// appears, 19 is stored.
void CDlg_ClosePCNotify::ShowSeconds() {
  CString seconds;
  seconds.Format(L"%2d", m_nSecondsLeft);
  SetDlgItemText(kSecondsText, seconds);
  --m_nSecondsLeft;
}

void CDlg_ClosePCNotify::OnTimer(UINT_PTR id) {
  if (id == kTimerId) {
    // At -1 the figure 0 has been on show for a full tick: 20 appears at once, 0 at the 20th tick,
    // and the 21st answers IDOK.
    if (m_nSecondsLeft == -1) {
      KillTimer(kTimerId);
      OnOK();
      return;
    }
    ShowSeconds();
  }
  CCommonDialogBase::OnTimer(id);
}
