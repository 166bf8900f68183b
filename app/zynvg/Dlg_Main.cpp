/*
 * Runs the main window: three pages on a skinned panel, the tray icon and the program's exit.
 * Commands arrive in OnCommand, which changes the page or a guard option in the shared settings,
 * and the refresh methods then redraw from those settings. Timers drive the delayed page change,
 * the tray animation and the dispatch of on-access messages. A worker thread reads the counts and
 * posts them back, so that texts are written on the window's thread only; it has to end before the
 * section manager is deleted. Shutdown does its work once, guarded by m_bExiting, and comes before
 * the window is destroyed.
 */
#include "Dlg_Main.h"

#include <commctrl.h>
#include <process.h>
#include <time.h>

#include "FCController_Event.h"
#include "FCSkinUIManager.h"
#include "LanguageFormat.h"
#include "MainHelpers.h"
#include "MonitorCheck.h"
#include "PanelItems.h"
#include "PostedText.h"
#include "RunValues.h"
#include "SecondaryDialogs.h"
#include "SettingsNotice.h"
#include "SuiteAddresses.h"
#include "SystemFunctions.h"
#include "WndGuardItem.h"
#include "ZynvgStartup.h"
#include "resource.h"

namespace {

const UINT kShowPageDelayMs = 50;
const UINT kStatusThreadMs = 5000;
// Adding the tray icon can fail while the taskbar is not there yet, so it is tried again at this
// interval.
const UINT kTrayRetryMs = 2000;
// One step of the tray animation; the four scan frames take 4 * 249 = 996 ms, about a second.
const UINT kAnimationMs = 249;
// Gives the receivers of a notice time to act on it before the exit goes on.
const DWORD kExitPauseMs = 200;
// The wait blocks the window's thread, so it has to be bounded.
const DWORD kStatusJoinMs = 5000;
const int kQuitMessages = 10;
// The icons of the tray's states (protection on / off).
const UINT kScanIcons[2][4] = {{IDI_TRAY_SCAN1_OFF, IDI_TRAY_SCAN2_OFF, IDI_TRAY_SCAN3_OFF, IDI_TRAY_SCAN4_OFF},
                               {IDI_TRAY_SCAN1, IDI_TRAY_SCAN2, IDI_TRAY_SCAN3, IDI_TRAY_SCAN4}};
// As above, the first index is protection (0 off, 1 on) and the second is the frame less one.
const UINT kUpdateIcons[2][2] = {{IDI_TRAY_UPDATE1_OFF, IDI_TRAY_UPDATE2_OFF}, {IDI_TRAY_UPDATE1, IDI_TRAY_UPDATE2}};
// ShowPage shows these on the home page and hides them elsewhere; ShowLastScanDate then decides
// again about 1670 and 1671.
const int kHomeItems[] = {1631, 1632, 1633, 1666, 1670, 1671, 1661, 1663, 1668, 1669};
// The protection page's items that work only while protection is on: the guard items and their
// switches.
const int kGuardControls[] = {CDlg_Main::kGuardSpy,       CDlg_Main::kGuardHeuristic,  CDlg_Main::kGuardFile,
                              CDlg_Main::kGuardLan,       CDlg_Main::kCmdSpyOn,        CDlg_Main::kCmdHeuristicOn,
                              CDlg_Main::kCmdLanOn,       CDlg_Main::kCmdSpyOff,       CDlg_Main::kCmdHeuristicOff,
                              CDlg_Main::kCmdLanOff};
// The protection page's controls: those above, the toggle pair, the level slider and its labels.
const int kProtectionItems[] = {CDlg_Main::kCmdProtectionOn, CDlg_Main::kCmdProtectionOff, CDlg_Main::kLevelSlider,
                                CDlg_Main::kLevelHighLabel, CDlg_Main::kLevelLowLabel};
// These are items of the skin panel and not child windows, so they are switched with MovePanelItem
// and not with ShowControl.
const int kProtectionPanels[] = {CDlg_Main::kItemProtectionOn, CDlg_Main::kItemProtectionOff,
                                 CDlg_Main::kItemProtectionPage};
const COLORREF kSafeText = RGB(0x2E, 0x9E, 0x5B);
const COLORREF kWarningText = RGB(0xC9, 0x84, 0x1D);

// A reference to the shared settings, so a write through it is seen by every other reader at once.
CProtectSettings& Settings() { return GetAppSettings(); }
BOOL ProtectionOn() { return Settings().m_nProtectionOn != 0; }

}  // namespace

// clang-format off
BEGIN_MESSAGE_MAP(CDlg_Main, CDlg_Main::Base)
  ON_WM_SYSCOMMAND()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_WM_TIMER()
  ON_WM_CLOSE()
  ON_WM_SHOWWINDOW()
  ON_WM_DESTROY()
  ON_WM_ENDSESSION()
  ON_WM_QUERYENDSESSION()
  ON_WM_COPYDATA()
  ON_MESSAGE(WM_ZYN_SCAN_LIST_FILE, OnScanListFile)
  ON_MESSAGE(WM_ZYN_SCAN_PATH, OnScanPath)
  ON_MESSAGE(WM_ZYN_STATUS_COUNTS, OnStatusCounts)
END_MESSAGE_MAP()
// clang-format on

CDlg_Main::CDlg_Main(CCrashReporter* crashReporter, CWnd* pParent, IMonitorCheckSystem& monitor)
    : Base(IDD_ZYNVG_MAIN, pParent),
      COnAccessCommunication(TRUE),
      m_pCrashReporter(crashReporter),
      m_monitorSystem(monitor),
      m_hIcon(AfxGetApp()->LoadIcon(IDI_ZYNVG)),
      m_hSmallIcon(static_cast<HICON>(::LoadImageW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(IDI_TRAY_PROTECTED),
                                                   IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR))),
      m_hQuitEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_nCurrentPage(0),
      m_bTrayIconAdded(FALSE),
      m_bQuickUpdateRunning(FALSE),
      m_nBalloonKind(0),
      m_bExitDialogOpen(FALSE),
      m_nScanFrame(0),
      m_nUpdateFrame(0),
      m_bScanning(FALSE) {
  SetSkinFile(L"Main.xml");
  // Publishes this object for the on-access channel; the destructor takes the pointer back.
  CZynvgRunValues::Get().m_pOnAccess = this;
}

// The status thread uses this object, so it is waited for before the members go.
CDlg_Main::~CDlg_Main() {
  JoinStatusThread(kStatusJoinMs);
  CZynvgRunValues::Get().m_pOnAccess = nullptr;
  // LoadImage without LR_SHARED gives an icon that the caller must destroy; m_hIcon comes from
  // LoadIcon, is shared and must not be destroyed.
  if (m_hSmallIcon) DestroyIcon(m_hSmallIcon);
}

BOOL CDlg_Main::OnInitDialog() {
  Base::OnInitDialog();
  // Protection is wanted unless another product was found and the user never switched it on;
  // never in safe mode.
  CProtectSettings& settings = Settings();
  // Protection is worked out anew at each start, so the value left by an earlier run does not
  // count.
  settings.m_nProtectionOn = 0;
  if (!IsCleanBoot() && (settings.m_nOtherAntivirus == 0 || settings.m_nUserSwitchedOn != 0))
    settings.m_nProtectionOn = 1;
  // This needs the protection state set above, which selects the icon and the tip.
  m_bTrayIconAdded = UpdateTrayTip(TRUE);
  if (!m_bTrayIconAdded) SetTimer(kTimerTrayRetry, kTrayRetryMs, nullptr);
  // Puts the titles in place and starts from the idle state, without a scan frame.
  OnScanEvent(0, 0);
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));
  SetTimer(kTimerOnAccess, 500, nullptr);
  SetTimer(kTimerTray, 1000, nullptr);
  SetTimer(kTimerLastScan, 30000, nullptr);
  // Shows the home page at once, without the delay that a click on a page button gets.
  SelectPageNow(kPageHome);
  OpenSectionMgr();
  ShowVersionInfo();
  RefreshProtectionTexts();
  ShowLevel();
  return TRUE;
}

// The slider shows the protection level; a level out of its range becomes the lowest.
void CDlg_Main::ShowLevel() {
  CWnd* slider = GetDlgItem(kLevelSlider);
  if (!slider) return;
  CProtectSettings& settings = Settings();
  // The corrected level is also written back to the settings, so later readers get a valid one.
  if (settings.m_nLevel < 0 || settings.m_nLevel > kLowestLevel) settings.m_nLevel = kLowestLevel;
  // The range goes first, because a trackbar limits a new position to the range it has at that
  // moment.
  slider->SendMessage(TBM_SETRANGE, TRUE, MAKELPARAM(0, kLowestLevel));
  slider->SendMessage(TBM_SETPOS, TRUE, settings.m_nLevel);
}

// --- pages --------------------------------------------------------------------------------------

void CDlg_Main::SelectPageNow(int page) {
  // Naming the current page again is allowed and simply redraws it.
  m_nCurrentPage = page;
  CheckPageButtons();
  ShowPage(FALSE);
}

// Each page button has a second item for its selected look, at the page's id plus
// kSelectedPageFace; just the current page's one is shown.
void CDlg_Main::CheckPageButtons() {
  for (int page : {kPageHome, kPageProtection, kPageUpdate})
    MovePanelItem(Top(), page + kSelectedPageFace, page == m_nCurrentPage);
}

// A deferred call only starts a timer. Further clicks within 50 ms restart the same timer, so they
// end in one page change, to the page that is current when it fires.
void CDlg_Main::ShowPage(BOOL deferred) {
  if (deferred) {
    SetTimer(kTimerShowPage, kShowPageDelayMs, nullptr);
    return;
  }
  if (m_nCurrentPage == kPageProtection && !IsCleanBoot()) SendSettingsNotice(1);
  const BOOL home = m_nCurrentPage == kPageHome;
  const BOOL protection = m_nCurrentPage == kPageProtection;
  // On the update page both flags are false, so the controls of the other two pages are all
  // hidden.
  for (int id : kHomeItems) ShowControl(id, home);
  for (int id : kGuardControls) ShowControl(id, protection);
  for (int id : kProtectionItems) ShowControl(id, protection);
  MovePanelItemFar(Top(), kItemStatusStrip, TRUE);
  MovePanelItem(Top(), kItemHomePage, home);
  for (int id : kProtectionPanels) MovePanelItem(Top(), id, protection);
  // Has to follow the loops above: they show every home control, and this hides the offer controls
  // again where they do not apply.
  ShowLastScanDate();
  // Also after the loops, which show both halves of each on/off pair; this leaves one of the two.
  RefreshGuardButtons();
  InvalidateWindowTree(this);
}

// SW_SHOWNA shows the control without activating it, so the focus stays where it is. An id without
// a control is skipped.
void CDlg_Main::ShowControl(int id, BOOL show) {
  if (CWnd* control = GetDlgItem(id)) control->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
}

// --- the protection page ------------------------------------------------------------------------

void CDlg_Main::RefreshGuardButtons() {
  // On another page the calls below would bring up protection controls that do not belong there.
  if (!m_hWnd || m_nCurrentPage != kPageProtection) return;
  const CProtectSettings& settings = Settings();
  // In safe mode the page shows protection as off, whatever the setting says.
  const BOOL active = ProtectionOn() && !IsCleanBoot();
  for (int id : kGuardControls)
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(active);
  // The file guard has no option and no switch commands: it is shown as on, and the zeros skip the
  // switching below.
  const struct {
    int item;
    BOOL on;
    int switchOn;
    int switchOff;
  } guards[] = {{kGuardSpy, settings.m_nGuardOption1 != 0, kCmdSpyOn, kCmdSpyOff},
                {kGuardHeuristic, settings.m_nGuardOption2 != 0, kCmdHeuristicOn, kCmdHeuristicOff},
                {kGuardLan, settings.m_nGuardOption3 != 0, kCmdLanOn, kCmdLanOff},
                {kGuardFile, TRUE, 0, 0}};
  for (const auto& guard : guards) {
    SetGuardState(guard.item, guard.on);
    if (guard.switchOn) {
      // The visible switch offers the opposite state: a guard that is on shows its Off switch.
      ShowControl(guard.switchOn, !guard.on);
      ShowControl(guard.switchOff, guard.on);
    }
  }
  ShowControl(kCmdProtectionOn, !active);
  ShowControl(kCmdProtectionOff, active);
  MovePanelItem(Top(), kItemProtectionOn, active);
  MovePanelItem(Top(), kItemProtectionOff, !active);
  Invalidate();
}

void CDlg_Main::SetGuardState(int id, BOOL on) {
  // The cast gives null for a missing control or one of another class, and the call then does
  // nothing.
  if (auto* item = dynamic_cast<CWndGuardItem*>(GetDlgItem(id))) item->SetGuardState(on);
}

// The option points into the shared settings, so it is changed before the notice goes out and
// before the buttons are read from it again.
void CDlg_Main::SwitchGuard(int* option, BOOL on) {
  *option = on ? 1 : 0;
  SendSettingsNotice(0);
  RefreshGuardButtons();
}

// --- commands -----------------------------------------------------------------------------------

void CDlg_Main::OnItemEvent(UINT message, WPARAM, LPARAM, int itemId, const _bstr_t& event, BOOL* handled) {
  // The flag is only ever set, not cleared, so an event that gives no command keeps the caller's
  // value.
  if (PostItemCommand(this, message, itemId, event)) *handled = TRUE;
}

// Page ids form one range and are handled before the switch; ids that are not known here go to the
// base class.
BOOL CDlg_Main::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (id >= kFirstPage && id <= kLastPage) {
    m_nCurrentPage = static_cast<int>(id);
    // The button changes at once while the page itself follows after the delay, so a click gets an
    // immediate answer.
    CheckPageButtons();
    ShowPage(TRUE);
    return TRUE;
  }
  switch (id) {
    case kCmdMinimize:
      SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
      return TRUE;
    case kCmdHideToTray:
      // Minimized first and hidden second, so the window is still iconic when it comes back;
      // ShowMainWindow restores it for that reason.
      SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
      ShowWindow(SW_HIDE);
      return TRUE;
    case kCmdMainMenu:
      ShowMainMenu();
      return TRUE;
    case ID_ABOUT:
      CDlg_About::Show();
      return TRUE;
    case kCmdHelp:
      OpenWebAddress(CSuiteAddresses::Get().m_strHelpPage);
      return TRUE;
    case ID_WEB_SITE:
      OpenWebAddress(CSuiteAddresses::Get().m_strWebSite);
      return TRUE;
    case ID_SUPPORT:
      OpenWebAddress(CSuiteAddresses::Get().m_strSupportPage);
      return TRUE;
    case kCmdQuarantine:
    case ID_QUARANTINE:
      // The manager is created on demand if it is not there, and the viewer opens only if one
      // exists afterwards.
      if (!m_pSectionMgr) OpenSectionMgr();
      if (m_pSectionMgr) m_pSectionMgr->ShowViewer();
      return TRUE;
    case ID_SHOW_MAIN_WINDOW:
      ShowMainWindow();
      return TRUE;
    case ID_SHOW_SCAN_PAGE:
      ShowMainWindow();
      SelectPageNow(kPageHome);
      return TRUE;
    case ID_SHOW_UPDATE_PAGE:
      ShowMainWindow();
      SelectPageNow(kPageUpdate);
      return TRUE;
    case ID_EXIT:
      OnExitCommand();
      return TRUE;
    case kCmdSpyOn:
    case kCmdSpyOff:
      // Both commands share this line; comparing the id with the On command gives the new state.
      SwitchGuard(&Settings().m_nGuardOption1, id == kCmdSpyOn);
      return TRUE;
    case kCmdHeuristicOn:
    case kCmdHeuristicOff:
      SwitchGuard(&Settings().m_nGuardOption2, id == kCmdHeuristicOn);
      return TRUE;
    case kCmdLanOn:
    case kCmdLanOff:
      SwitchGuard(&Settings().m_nGuardOption3, id == kCmdLanOn);
      return TRUE;
    default:
      return Base::OnCommand(wParam, lParam);
  }
}

void CDlg_Main::OpenWebAddress(const CString& address) {
  // An address that is empty or has a scheme other than http or https opens nothing, so the
  // command has no effect while no address is set.
  if (CSuiteAddresses::IsWebAddress(address)) OpenInExplorer(address);
}

void CDlg_Main::ShowMainMenu() {
  CMenu menu;
  if (!menu.LoadMenu(IDR_MAIN_MENU)) return;
  CMenu* popup = menu.GetSubMenu(0);
  FCPanelItemBase* button = Top() ? Top()->FindItemById(kCmdMainMenu) : nullptr;
  if (!popup || !button) return;
  // One pixel below the button's lower left corner: a button 20 high gives y = 21. The point is in
  // window coordinates and has to be turned into screen coordinates for the menu.
  CPoint at = button->ItemToWindow(CPoint(0, button->GetSize().cy + 1));
  ClientToScreen(&at);
  SetForegroundWindow();  // so that the menu takes the keys and closes on a click elsewhere
  // Waits until the menu closes; the choice arrives as WM_COMMAND in OnCommand. The menu object
  // has to live until then, since it owns the popup.
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, at.x, at.y, this);
}

void CDlg_Main::OnSysCommand(UINT id, LPARAM lParam) {
  // Windows uses the low four bits itself, so they are masked off: 0xF063 still counts as SC_CLOSE
  // (0xF060).
  if ((id & 0xFFF0) == SC_CLOSE) {
    // Closing the window only hides it in the tray; the program ends through ID_EXIT.
    PostMessage(WM_COMMAND, kCmdHideToTray);
    return;
  }
  Base::OnSysCommand(id, lParam);
}

void CDlg_Main::OnPaint() {
  if (!IsIconic()) {
    Base::OnPaint();
    return;
  }
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
  CRect client;
  GetClientRect(&client);
  // Centres the icon: a client width of 40 and an icon of 32 give (40 - 32 + 1) / 2 = 4.
  dc.DrawIcon((client.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2,
              (client.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2, m_hIcon);
}

HCURSOR CDlg_Main::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

// --- hand-overs: the scan requests come with the scan page ---------------------------------------

BOOL CDlg_Main::OnCopyData(CWnd*, COPYDATASTRUCT*) { return TRUE; }

LRESULT CDlg_Main::OnScanListFile(WPARAM wParam, LPARAM) {
  TakePostedText(wParam);
  return 0;
}

LRESULT CDlg_Main::OnScanPath(WPARAM wParam, LPARAM) {
  TakePostedText(wParam);
  return 0;
}

// --- timers -------------------------------------------------------------------------------------

void CDlg_Main::OnTimer(UINT_PTR id) {
  switch (id) {
    case kTimerShowPage:
      // Windows timers repeat, so this one is stopped to fire once for each deferred page change.
      KillTimer(kTimerShowPage);
      ShowPage(FALSE);
      break;
    case kTimerLastScan:
      TrimWorkingSet(500000, 1000000);
      ShowLastScanDate();
      break;
    case kTimerTray:
      if (m_nUpdateFrame) UpdateTrayTip(FALSE);
      break;
    case kTimerOnAccess:
      DispatchMessages();
      break;
    case kTimerTrayRetry:
      // Shutdown takes the icon away; a retry after it would put the icon back.
      if (CZynvgRunValues::Get().m_bExiting) {
        KillTimer(kTimerTrayRetry);
        break;
      }
      m_bTrayIconAdded = UpdateTrayTip(TRUE);
      if (m_bTrayIconAdded) KillTimer(kTimerTrayRetry);
      break;
    case kTimerStatusThread:
      // A new count starts only after the last one has ended, so two never run at once. A slow
      // count is looked at again on the next tick.
      if (m_hStatusThread && WaitForSingleObject(m_hStatusThread.Get(), 10) == WAIT_OBJECT_0) {
        m_hStatusThread.Reset();
        StartStatusThread();
      }
      break;
    case kTimerUpdateAnimation:
      // The icon is drawn before the frame advances, so once the frame is 0 a last tick draws the
      // resting icon and then stops the timer.
      UpdateTrayTip(FALSE);
      AdvanceFrame(&m_nUpdateFrame, 2, kTimerUpdateAnimation);
      break;
    case kTimerScanAnimation:
      UpdateTrayTip(FALSE);
      AdvanceFrame(&m_nScanFrame, 4, kTimerScanAnimation);
      break;
    default:
      Base::OnTimer(id);
      break;
  }
}

// Frames run 1, 2, ... last, 1 and so on; 0 means stopped and ends the timer. A negative frame
// starts again at 1.
void CDlg_Main::AdvanceFrame(int* frame, int last, UINT_PTR timer) {
  if (*frame == 0) {
    KillTimer(timer);
    return;
  }
  *frame = (*frame >= last || *frame < 0) ? 1 : *frame + 1;
}

// --- the home page's texts ----------------------------------------------------------------------

void CDlg_Main::ShowVersionInfo() {
  const CString version = GetOwnVersion();
  SetPanelItemText(Top(), kItemVersion, FormatLanguageText(GetLanguageCString(L"VG.Main.Ver"), {version}));
  SetPanelItemText(Top(), kItemStatusVersion, FormatLanguageText(GetLanguageCString(L"VG.Main.StatusVer"), {version}));
}

void CDlg_Main::RefreshProtectionTexts() {
  const BOOL on = ProtectionOn();
  // The two shields are switched as opposites, so exactly one is shown.
  MovePanelItem(Top(), kItemShieldOn, on);
  MovePanelItem(Top(), kItemShieldWarning, !on);
  SetPanelItemText(Top(), kItemHomeLine, GetLanguageCString(on ? L"VG.Main.Home.Protected" : L"VG.Main.Home.Unprotected"));
  SetPanelItemText(Top(), kItemHomeSubline,
                   GetLanguageCString(on ? L"VG.Main.Home.Protected.Line" : L"VG.Main.Home.Unprotected.Line"));
  SetPanelItemText(Top(), kItemStatusGuard, GetLanguageCString(on ? L"VG.Main.Guard.On" : L"VG.Main.Guard.Off"));
  SetPanelItemValue(Top(), kItemStatusGuard, L"txt_color",
                    _variant_t(static_cast<long>(on ? kSafeText : kWarningText)));
}

void CDlg_Main::ShowLastScanDate() {
  // The item and the offer controls belong to the home page; the timer also calls this while
  // another page is open.
  if (m_nCurrentPage != kPageHome) return;
  FCPanelItemBase* item = Top() ? Top()->FindItemById(kItemLastScan) : nullptr;
  if (item) {
    const int last = Settings().m_tLastFullScan;
    // Zero or less means that no full scan has been recorded.
    if (last <= 0) {
      SetPanelItemText(Top(), kItemLastScan, GetLanguageCString(L"Info.NoLastScan"));
      MovePanelItem(Top(), kItemLastScan, TRUE);
    } else {
      const __time64_t now = _time64(nullptr);
      // Whole days, rounded down: 2.5 days count as 2. A scan time in the future, as after a clock
      // change, gives 0.
      const int age = now > last ? static_cast<int>((now - last) / kSecondsPerDay) : 0;
      if (age > kLastScanWarnDays) {
        // The setting is an int, while _localtime64_s needs the address of a 64-bit time.
        const __time64_t at = last;
        tm when = {};
        _localtime64_s(&when, &at);
        // tm counts years from 1900 and months from 0: 124 and 4 become 2024 and 5. The order of
        // the four numbers must suit the language text.
        SetPanelItemText(Top(), kItemLastScan,
                         FormatLanguageText(GetLanguageCString(L"Info.LastScanDate"),
                                            {when.tm_year + 1900, when.tm_mon + 1, when.tm_mday, age}));
        MovePanelItem(Top(), kItemLastScan, TRUE);
      } else {
        // A scan that is recent enough needs no reminder, so the line is hidden.
        MovePanelItem(Top(), kItemLastScan, FALSE);
      }
    }
  }
  // The offer appears only while protection is off and another antivirus product was found.
  const int showOffer = !ProtectionOn() && Settings().m_nOtherAntivirus ? SW_SHOW : SW_HIDE;
  for (int id : {1670, 1671})
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(showOffer);
}

void CDlg_Main::UpdateThreatCountText() {
  // The day logs' threat counts come with their readers; until then nothing was found.
  SetPanelItemText(Top(), kItemThreatCount, LoadResString(IDS_NO_THREATS));
}

// Shows the number of items, or the free disk space when there are none. Up to 1024 the space is
// given in MB; 1536 gives 1.5 in GB, passed as a double, which the resource text has to expect.
void CDlg_Main::UpdateQuarantineCountText(int items, int freeMB) {
  CString text;
  if (items > 0)
    text.Format(LoadResString(IDS_QUARANTINE_ITEMS), items);
  else if (freeMB <= 1024)
    text.Format(LoadResString(IDS_FREE_SPACE_MB), freeMB);
  else
    text.Format(LoadResString(IDS_FREE_SPACE_GB), freeMB / 1024.0);
  SetPanelItemText(Top(), kItemQuarantineCount, text);
}

// Creates the manager once; later calls open the same one again.
void CDlg_Main::OpenSectionMgr() {
  if (!m_pSectionMgr) m_pSectionMgr.reset(new CSectionMgr);
  m_pSectionMgr->Open();
}

void CDlg_Main::ReleaseSectionMgr() {
  // The status thread counts through it: the manager goes only once the thread has ended.
  if (!JoinStatusThread(kStatusJoinMs)) {
    // Gives up ownership without deleting, so the thread does not read freed memory.
    m_pSectionMgr.release();  // still read by a hung count; the process ends right after
    return;
  }
  if (m_pSectionMgr) m_pSectionMgr->Close();
  m_pSectionMgr.reset();
}

void CDlg_Main::OnShowWindow(BOOL show, UINT status) {
  Base::OnShowWindow(show, status);
  if (show) {
    // A count still running from an earlier show is kept; the timer then starts the next one.
    if (!m_hStatusThread) StartStatusThread();
    SetTimer(kTimerStatusThread, kStatusThreadMs, nullptr);
  } else {
    // While the window is hidden no new count starts; one that is running ends by itself.
    KillTimer(kTimerStatusThread);
  }
}

void CDlg_Main::StartStatusThread() {
  // Once the exit has begun, a new thread could use the section manager while it is being
  // released.
  if (CZynvgRunValues::Get().m_bExiting) return;
  // _beginthreadex returns 0 on failure, which leaves the handle empty; the next time the window
  // is shown it is tried again.
  m_hStatusThread.Reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, StatusThreadProc, this, 0, nullptr)));
}

// TRUE means that no thread is left. After a timeout the handle is kept, so a later call can wait
// again.
BOOL CDlg_Main::JoinStatusThread(DWORD waitMs) {
  if (!m_hStatusThread) return TRUE;
  if (WaitForSingleObject(m_hStatusThread.Get(), waitMs) != WAIT_OBJECT_0) return FALSE;
  m_hStatusThread.Reset();
  return TRUE;
}

// The counts, read on the thread and handed to the window's thread, which writes the texts.
unsigned __stdcall CDlg_Main::StatusThreadProc(void* self) {
  CDlg_Main* window = static_cast<CDlg_Main*>(self);
  int items = 0;
  // An exception that left the thread function would end the process, so a failed count is taken
  // as no items.
  try {
    if (window->m_pSectionMgr) items = window->m_pSectionMgr->CountItems();
  } catch (...) {
    items = 0;
  }
  // The result is posted and not sent: the window's thread may be waiting in JoinStatusThread, and
  // a sent message would then hold up both threads.
  const int freeMB = GetSystemDriveFreeMB();
  ::PostMessageW(window->m_hWnd, WM_ZYN_STATUS_COUNTS, static_cast<WPARAM>(items), static_cast<LPARAM>(freeMB));
  return 0;
}

// InSendMessage is true for a message sent from another thread or process, so such a call is
// dropped and only posted counts are shown.
LRESULT CDlg_Main::OnStatusCounts(WPARAM wParam, LPARAM lParam) {
  // Only this process's status thread posts it.
  if (InSendMessage()) return 0;
  UpdateThreatCountText();
  UpdateQuarantineCountText(static_cast<int>(wParam), static_cast<int>(lParam));
  return 0;
}

// --- broadcasts ---------------------------------------------------------------------------------

void CDlg_Main::OnSettingsApplied(WPARAM) {
  RefreshGuardButtons();
  RefreshProtectionTexts();
  UpdateTrayTip(FALSE);
}

void CDlg_Main::OnScanPageEvent() {
  // Selecting the page again redraws it with the current values.
  if (m_nCurrentPage == kPageHome) SelectPageNow(kPageHome);
}

void CDlg_Main::OnScanEvent(WPARAM scanning, LPARAM) {
  const CString title = LoadResString(IDS_MAIN_TITLE);
  SetWindowText(title);
  SetPanelItemText(Top(), kItemTitle, GetLanguageCString(L"VG.Main.Title"));
  m_bScanning = scanning != 0;
  if (!scanning) {
    // The timer is not stopped here: its next tick draws the resting icon and AdvanceFrame ends
    // it.
    m_nScanFrame = 0;
  } else if (m_nScanFrame == 0) {
    // Only an idle animation starts at frame 1, so a repeated scan event does not set a running
    // one back.
    m_nScanFrame = 1;
    SetTimer(kTimerScanAnimation, kAnimationMs, nullptr);
  }
}

// --- the tray -----------------------------------------------------------------------------------

BOOL CDlg_Main::UpdateTrayTip(BOOL add) {
  // Also the first index into the icon tables, so it has to be exactly 0 or 1.
  const int p = ProtectionOn() ? 1 : 0;
  UINT icon = p ? IDI_TRAY_PROTECTED : IDI_TRAY_OFF;
  LPCWSTR tip = p ? L"VG.Main.TrayTip" : L"VG.Main.TrayTip.NoGuard";
  // The scan frames are for a window out of sight; while it is visible the update, game or resting
  // icon is chosen.
  const BOOL hidden = !IsWindowVisible() || IsIconic();
  if (m_nScanFrame >= 1 && m_nScanFrame <= 4 && hidden) {
    icon = kScanIcons[p][m_nScanFrame - 1];
    tip = p ? L"VG.Main.TrayTip.Scan" : L"VG.Main.TrayTip.ScanNoGuard";
  } else if (m_nUpdateFrame == 1 || m_nUpdateFrame == 2) {
    icon = kUpdateIcons[p][m_nUpdateFrame - 1];
    tip = p ? L"VG.Main.TrayTip.Update" : L"VG.Main.TrayTip.UpdateNoGuard";
  } else if (Settings().m_nGameMode) {
    icon = p ? IDI_TRAY_QUIET : IDI_TRAY_QUIET_OFF;
    tip = p ? L"VG.Main.TrayTip.Game" : L"VG.Main.TrayTip.GameNoGuard";
  }
  const CString text = GetLanguageCString(tip);
  if (add) return AddIcon(this, icon, text);
  // Both results are stored first, because calling the two inside the || would skip the tip
  // whenever the icon succeeds.
  const BOOL iconSet = SetIconResource(this, icon);
  const BOOL tipSet = SetTip(this, text);
  return iconSet || tipSet;
}

void CDlg_Main::ShowMainWindow() {
  // SW_SHOWNA alone would leave a minimized window minimized.
  if (IsIconic()) ShowWindow(SW_RESTORE);
  ShowWindow(SW_SHOWNA);
  ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow();
}

LRESULT CDlg_Main::OnTrayLButtonDown() {
  ShowMainWindow();
  return 0;
}

LRESULT CDlg_Main::OnTrayRButtonUp() {
  CMenu menu;
  if (!menu.LoadMenu(IDR_TRAY_MENU)) return 0;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup || !m_hWnd) return 0;
  TranslateMenu(popup->GetSafeHmenu());
  // Without the foreground the menu would stay open after a click elsewhere.
  SetForegroundWindow();
  // Removes the entry for the state that is already in force: with protection on, only switching
  // it off is left.
  popup->RemoveMenu(ProtectionOn() ? ID_PROTECTION_ON : ID_PROTECTION_OFF, MF_BYCOMMAND);
  popup->RemoveMenu(Settings().m_nGameMode ? ID_ENTER_GAME_MODE : ID_LEAVE_GAME_MODE, MF_BYCOMMAND);
  if (m_bQuickUpdateRunning) popup->EnableMenuItem(ID_SHOW_UPDATE_PAGE, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
  CPoint at;
  GetCursorPos(&at);
  // TPM_RETURNCMD returns the chosen id and sends no WM_COMMAND, so the choice is passed on below;
  // 0 means that nothing was chosen.
  const UINT command = popup->TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, this);
  if (command == ID_EXIT)
    OnExitCommand();
  else if (command)
    SendMessage(WM_COMMAND, command);
  return 0;
}

// A new taskbar starts without the icons of the old one. The icon counts as gone and the retry
// timer adds it again after two seconds.
LRESULT CDlg_Main::OnTaskbarCreated() {
  KillTimer(kTimerTrayRetry);
  m_bTrayIconAdded = FALSE;
  SetTimer(kTimerTrayRetry, kTrayRetryMs, nullptr);
  return 0;
}

LRESULT CDlg_Main::OnBalloonClick() {
  ShowWindow(SW_RESTORE);
  ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow();
  // Kind 1 leads to the update page and kind 2 to the protection page; any other kind only brings
  // up the window.
  if (m_nBalloonKind == 1) SelectPageNow(kPageUpdate);
  if (m_nBalloonKind == 2) SelectPageNow(kPageProtection);
  return 0;
}

// --- the exit -----------------------------------------------------------------------------------

void CDlg_Main::OnExitCommand() {
  // The message boxes below keep handling messages, so the exit command can arrive again while one
  // is open.
  if (m_bExitDialogOpen) return;
  m_bExitDialogOpen = TRUE;
  BOOL go = TRUE;
  // A running scan is asked about first and replaces the question about protection; with neither,
  // the program exits without asking.
  if (m_bScanning) {
    CDlg_Message box(this, LoadResString(IDS_STOP_SCAN));
    go = box.DoModal() == IDOK;
  } else if (ProtectionOn()) {
    CDlg_Message box(this, GetLanguageCString(L"VG.MsgBox.CloseApp"));
    go = box.DoModal() == IDOK;
  }
  if (go) {
    if (ProtectionOn()) {
      // Set before the notice, so that its receivers find protection already off.
      Settings().m_nProtectionOn = 0;
      SendSettingsNotice(0);
      Sleep(kExitPauseMs);
    }
    if (!IsVistaOrLater()) {
      CMonitorCheck(m_monitorSystem).SetFailureActions(false);
      {
        // The inner block closes the channel pair before Shutdown starts, after the pause that
        // lets the message through.
        CQuitChannelPair quit;
        quit.SendQuit(0);
        Sleep(kExitPauseMs);
      }
    }
    // Shutdown sets m_bExiting, so OnDestroy, which DestroyWindow triggers, does not run it a
    // second time.
    Shutdown();
    DestroyWindow();
  }
  m_bExitDialogOpen = FALSE;
}

void CDlg_Main::Shutdown() {
  CZynvgRunValues& run = CZynvgRunValues::Get();
  // The exit command, the end of the session, OnDestroy and OnSQ can all lead here; only the first
  // call does the work.
  if (run.m_bExiting) return;
  if (m_pCrashReporter) m_pCrashReporter->OnExiting();
  // Set before anything is released: from here on no status thread starts and the tray icon is not
  // added again.
  run.m_bExiting = TRUE;
  // A manual-reset event stays signalled, so every waiter sees it, even one that starts to wait
  // later.
  SetEvent(m_hQuitEvent.Get());
  CProtectSettings& settings = Settings();
  // Game mode ends with the program, and this is saved so that the next start does not begin in
  // it.
  if (settings.m_nGameMode) {
    settings.m_nGameMode = 0;
    settings.Save();
  }
  DeleteIcon(this);
  ShowWindow(SW_HIDE);
  Close();
  ReleaseSectionMgr();
  ShowWindow(SW_HIDE);
  // Open modal dialogs of this window end.
  for (HWND window = ::GetWindow(::GetDesktopWindow(), GW_CHILD); window;) {
    // Read before the message is posted, since the current window may be gone by the time the loop
    // goes on.
    const HWND next = ::GetWindow(window, GW_HWNDNEXT);
    if ((::GetWindowLongW(window, GWL_STYLE) & WS_POPUP) && ::GetParent(window) == m_hWnd)
      ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    window = next;
  }
  KillTimer(kTimerOnAccess);
  for (int i = 0; i < kQuitMessages; ++i) PostQuitMessage(0);
}

void CDlg_Main::OnDestroy() {
  // Covers a window that is destroyed by another way than the exit command.
  if (!CZynvgRunValues::Get().m_bExiting) Shutdown();
  Base::OnDestroy();
}

void CDlg_Main::OnEndSession(BOOL ending) {
  if (!ending) {
    // The log-off was cancelled: the service gets protection back as it was.
    SendSO(Settings().m_nProtectionOn, CZynvgRunValues::Get().NextSOSequence());
    return;
  }
  Shutdown();
  DestroyWindow();
}

// Windows asks before a log-off that can still be cancelled. So only the value 0 is sent, while
// m_nProtectionOn keeps its state for OnEndSession to send back.
BOOL CDlg_Main::OnQueryEndSession() {
  Settings().Save();
  SendSO(0, CZynvgRunValues::Get().NextSOSequence());
  return TRUE;
}

void CDlg_Main::OnSQ(int value) {
  // A non-zero value starts the shutdown without a question to the user; zero is ignored.
  if (value) Shutdown();
}
