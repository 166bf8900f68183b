// The main window of Zynvg: a modeless skinned dialog (template 102, class ZynVGClass, skin
// Main.xml) with the notification-area icon. It shows three pages (1601 home and scans, 1602
// real-time protection, 1603 updates), the home page's counts and last-scan notice, and takes
// the commands of its buttons, of its menus and of other processes; its tray icon, tray menu and
// the exit path end the program (Shutdown posts WM_QUIT).
#pragma once

#include <memory>

#include "EventWindowBase.h"
#include "FCPanelWindowT.h"
#include "MonitorCheck.h"
#include "OnAccessCommunication.h"
#include "SectionMgr.h"
#include "ZynHandle.h"
#include "ZynvgStartup.h"

class CDlg_Main : public CEventWindowBaseT<FCTrayIconWndBaseT<FCParseWndTextBaseT<FCPanelWindowT<CDialog>>>>,
                  public COnAccessCommunication {
 public:
  typedef CEventWindowBaseT<FCTrayIconWndBaseT<FCParseWndTextBaseT<FCPanelWindowT<CDialog>>>> Base;

  // Page buttons and the skin items of the pages.
  enum : int {
    kFirstPage = 1600,
    kPageHome = 1601,
    kPageProtection = 1602,
    kPageUpdate = 1603,
    kLastPage = 1630,
    kItemTitle = 1000,
    kItemVersion = 1004,
    kItemStatusVersion = 1005,
    kItemStatusGuard = 1006,
    kItemShieldOn = 1650,
    kItemShieldWarning = 1651,
    kItemHomeLine = 1652,
    kItemHomeSubline = 1653,
    kItemLastScan = 1666,
    kItemThreatCount = 1668,
    kItemQuarantineCount = 1669,
    kItemStatusStrip = 2000,
    kItemHomePage = 3006,
    // The protection page: its status while protection is on, while it is off, and the rest.
    kItemProtectionOn = 3000,
    kItemProtectionOff = 3001,
    kItemProtectionPage = 3002,
    kItemPageArea = 3007,
    // The selected page button's face: the item of the button's id plus this.
    kSelectedPageFace = 3000,
  };
  // The protection page's controls: the level slider, the guard items and their switches.
  enum : int {
    kLevelSlider = 1800,
    kLevelHighLabel = 1801,
    kLevelLowLabel = 1802,
    kGuardSpy = 1810,
    kGuardHeuristic = 1811,
    kGuardFile = 1812,
    kGuardLan = 1813,
    kCmdSpyOn = 1814,
    kCmdHeuristicOn = 1815,
    kCmdLanOn = 1817,
    kCmdSpyOff = 1818,
    kCmdHeuristicOff = 1819,
    kCmdLanOff = 1821,
    kCmdProtectionOn = 1830,
    kCmdProtectionOff = 1831,
  };
  // The protection levels of the slider, 0 the strictest.
  static constexpr int kLowestLevel = 2;
  // Buttons and commands of the window itself.
  enum : UINT {
    kCmdMinimize = 1100,
    kCmdHideToTray = 1101,
    kCmdMainMenu = 1102,
    kCmdHelp = 1659,
    kCmdHistory = 1661,
    kCmdQuarantine = 1663,
  };
  // Timers.
  enum : UINT_PTR {
    kTimerLastScan = 3,
    kTimerTray = 4,
    kTimerOnAccess = 6,
    kTimerTrayRetry = 7,
    kTimerStatusThread = 14,
    kTimerUpdateAnimation = 16,
    kTimerScanAnimation = 17,
    kTimerShowPage = 18,
  };
  // The status thread's counts are ready.
  static constexpr UINT WM_ZYN_STATUS_COUNTS = WM_APP + 0x60;
  static constexpr int kSecondsPerDay = 86400;
  static constexpr int kLastScanWarnDays = 7;

  // `crashReporter` (may be null) is told when the program exits; the exit path reaches the
  // service manager through `monitor`.
  explicit CDlg_Main(CCrashReporter* crashReporter = nullptr, CWnd* pParent = nullptr,
                     IMonitorCheckSystem& monitor = IMonitorCheckSystem::Default());
  ~CDlg_Main() override;

  // The tray icon and its tip chosen from the state: with `add` the icon is added (the add's
  // result), else changed (TRUE when the icon or the tip changed).
  BOOL UpdateTrayTip(BOOL add);
  // The common exit work; posts WM_QUIT ten times at its end.
  void Shutdown();
  void SelectPageNow(int page);
  int GetCurrentPage() const { return m_nCurrentPage; }
  BOOL IsTrayIconAdded() const { return m_bTrayIconAdded; }

  // Tray notifications.
  LRESULT OnTrayLButtonDown() override;
  LRESULT OnTrayRButtonUp() override;
  LRESULT OnTaskbarCreated() override;
  LRESULT OnBalloonClick() override;
  LRESULT OnBalloonTimeout() override { return 0; }
  // Broadcasts.
  void OnSettingsApplied(WPARAM flag) override;
  void OnScanPageEvent() override;
  void OnScanEvent(WPARAM scanning, LPARAM type) override;
  // The auxiliary program's "SQ".
  void OnSQ(int value) override;

  void OnItemEvent(UINT message, WPARAM wParam, LPARAM lParam, int itemId, const _bstr_t& event,
                   BOOL* handled) override;

 protected:
  BOOL OnInitDialog() override;
  // Enter and Esc do not end the modeless window.
  void OnOK() override {}
  void OnCancel() override {}
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  afx_msg void OnSysCommand(UINT id, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnClose() {}
  afx_msg void OnShowWindow(BOOL show, UINT status);
  afx_msg void OnDestroy();
  afx_msg void OnEndSession(BOOL ending);
  afx_msg BOOL OnQueryEndSession();
  afx_msg BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* data);
  afx_msg LRESULT OnScanListFile(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnScanPath(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnStatusCounts(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowPage(BOOL deferred);
  void CheckPageButtons();
  void ShowMainWindow();
  void ShowMainMenu();
  void OnExitCommand();
  void OpenWebAddress(const CString& address);
  void RefreshProtectionTexts();
  // The protection page's items from the settings, while that page is selected.
  void RefreshGuardButtons();
  // A guard switch: the option set to `on`, then the service and the windows told.
  void SwitchGuard(int* option, BOOL on);
  void ShowLevel();
  // The guard item's state, repainted.
  void SetGuardState(int id, BOOL on);
  // A control of the window shown without activation, or hidden.
  void ShowControl(int id, BOOL show);
  void ShowVersionInfo();
  void ShowLastScanDate();
  void UpdateThreatCountText();
  void UpdateQuarantineCountText(int items, int freeMB);
  void OpenSectionMgr();
  void ReleaseSectionMgr();
  void StartStatusThread();
  // Waits for the status thread (it reads the section manager); FALSE when it is still busy.
  BOOL JoinStatusThread(DWORD waitMs);
  static unsigned __stdcall StatusThreadProc(void* self);
  void AdvanceFrame(int* frame, int last, UINT_PTR timer);
  FCPanelItemTop* Top() const { return GetTopItem(); }

  CCrashReporter* m_pCrashReporter;
  IMonitorCheckSystem& m_monitorSystem;
  HICON m_hIcon;
  HICON m_hSmallIcon;
  std::unique_ptr<CSectionMgr> m_pSectionMgr;
  ZynKernelHandle m_hStatusThread;
  ZynKernelHandle m_hQuitEvent;
  int m_nCurrentPage;
  BOOL m_bTrayIconAdded;
  BOOL m_bQuickUpdateRunning;
  int m_nBalloonKind;
  BOOL m_bExitDialogOpen;
  int m_nScanFrame;
  int m_nUpdateFrame;
  BOOL m_bScanning;
};
