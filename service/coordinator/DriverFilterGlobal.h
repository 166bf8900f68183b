// The on-access coordinator: the one object of the service that owns the service end of the
// OnAccess link, the protection options, the on-access pieces, the filter driver's control, the
// events and threads, the output objects and the process-wide protection flags.
#pragma once

#include <MonitorCheck.h>
#include <OnAccessCommunication.h>
#include <ProtectSettings.h>
#include <afx.h>
#include <afxmt.h>

#include <functional>
#include <memory>

#include "EngineOptions.h"
#include "FilterDriverControl.h"
#include "FlOnAccessDriver.h"
#include "OnAccessProtection.h"
#include "PreDefList.h"
#include "ProtectionFlags.h"
#include "RPOutImpl.h"
#include "RPScannerImpl.h"
#include "RouterHost.h"
#include "ScannerInitThread.h"
#include "SecurityCenter.h"
#include "ZynHandle.h"

// The system calls of the coordinator that tests replace: the service's failure actions, the
// Security Center's WMI namespaces, the filter driver, the router pipe and the worker's wait
// for a logged-on desktop.
struct CoordinatorSystem {
  IMonitorCheckSystem& serviceControl;
  ISecurityCenterWmi& securityCenter;
  SecurityCenterSystem securityCenterSystem;
  IFilterDriverLib& driverLibrary = IFilterDriverLib::Default();
  IFilterDriverSystem& driverSystem = IFilterDriverSystem::Default();
  RouterHostConfig routerHost = RouterHostConfig();
  // Before its first pass the worker waits while no explorer.exe runs, up to this many seconds.
  DWORD desktopWaitSeconds = 90;
  std::function<bool()> desktopRunning = DefaultDesktopRunning;

  static bool DefaultDesktopRunning();
  static CoordinatorSystem Default();
};

class CDriverFilter_Global : public COnAccessCommunication,
                             private IOnAccessHost,
                             private IScanSettingsTarget {
 public:
  static constexpr DWORD kWorkerPeriodMs = 500;
  static constexpr DWORD kNetQueryPeriodMs = 500;
  static constexpr DWORD kThreadEndWaitMs = 1000;
  // "SS" results of SetProtection.
  enum ProtectionResult { kProtectionRuns = 0, kProtectionOff = 1, kProtectionFailed = 2 };

  explicit CDriverFilter_Global(const CoordinatorSystem& system = CoordinatorSystem::Default());
  ~CDriverFilter_Global() override;
  CDriverFilter_Global(const CDriverFilter_Global&) = delete;
  CDriverFilter_Global& operator=(const CDriverFilter_Global&) = delete;

  // Starts the scanner-initialisation task and creates the output objects, the scanner and the
  // router host; 1, or 0 when they exist already.
  BOOL CreateRPObjects();
  // Destroys the router host, the scanner and the outputs, in that order; 1.
  BOOL ReleaseRPObjects();
  // Starts the worker and net-query threads once, when the engine adapter is registered.
  void StartThreads();
  // Tells the threads to stop, waits for them and stops the driver.
  void StopThreads();
  // Crash-reporter notice, StopThreads, ReleaseRPObjects; a second call finds nothing to do.
  void OnExiting();
  // Sets the stop event, as "SQ" does; callable from any thread.
  void RequestStop();
  // The App Paths entry of the main program and the auxiliary program's "/uac" step.
  void PublishSettings();

  // kProtectionRuns, kProtectionOff or kProtectionFailed.
  int SetProtection(BOOL wanted);
  // Resets the file-state cache and tells the driver to drop its cached decisions.
  void FlushCaches();
  // One pass of the worker.
  void WorkerStep();
  // The service loop's look at the running processes.
  void MonitorProcesses();

  // IScanSettingsTarget: the main program's requests through the scanner.
  void OnSettingsChanged() override;
  void OnUserWhiteListUpdated() override;
  void ReloadOptions() override;

  // True while an on-demand scan runs (the idle limit waits for it).
  bool IsScanning();
  DWORD ScanningState() override;
  // Set by "SQ" and OnExiting; ends the service loop and the threads.
  HANDLE GetStopEvent() const { return m_hStopEvent.Get(); }
  CRPOutImpl* GetRPOut() const { return m_pRPOut.get(); }
  COnAccessProtection& Protection() { return m_protection; }
  BOOL IsProtectionStarted() const { return m_bProtectionStarted; }

  // OnAccess handlers, run on the service loop thread.
  void OnSO(int protectionWanted, ULONGLONG sequence) override;
  // "SB": brings the system driver file up to date with the program folder's.
  void OnSB(int value) override;
  // "SQ": stop; with 1 (uninstall) the failure actions go off, the Security Center entry goes and
  // the driver is marked for removal.
  void OnSQ(int value) override;

 private:
  // IOnAccessHost
  bool IsOnline() override;
  void WakeNetQuery() override;

  void StartUacStep(CProtectSettings& settings);
  void ApplyEngineOption2(LONG option2);
  static unsigned __stdcall WorkerThreadProc(void* self);
  static unsigned __stdcall NetQueryThreadProc(void* self);
  void RunWorker();
  void RunNetQuery();
  // Waits while no desktop runs, up to the configured time; false when told to stop meanwhile.
  bool WaitForDesktop();
  bool StopRequested() const;

  const CoordinatorSystem m_system;
  // The options the on-access check reads live in m_protection; these two belong to the engine
  // instances and the driver.
  volatile LONG m_nOption2 = 1;  // key "2": engine option word 5
  volatile LONG m_nOption4 = 0;  // key "4": driver option 0x2000107 is its negation
  EngineOptions m_EngineOptions = {};
  WCHAR m_szProgramFolder[MAX_PATH] = {};
  CString m_strMainExe;
  CString m_strViewerExe;
  CPreDefList m_PreDefList;
  // Both events live as long as the coordinator, so that a stop requested from another thread
  // (the shutdown notice) never meets a closed handle.
  ZynKernelHandle m_hStopEvent;
  ZynKernelHandle m_hQueryEvent;
  CFilterDriverControl m_driver;
  CFlOnAccessDriver m_flDriver;
  COnAccessChannelSender m_sender;
  COnAccessProtection m_protection;
  ZynKernelHandle m_hWorkerThread;
  ZynKernelHandle m_hNetQueryThread;
  volatile LONG m_bQuit = 0;
  BOOL m_bProtectionStarted = FALSE;
  bool m_bThreadsStopped = false;
  std::unique_ptr<CScannerInitThread> m_scannerInit;
  std::unique_ptr<CRPOutImpl> m_pRPOut;
  std::unique_ptr<CRPScanner_Impl> m_pRPScanner;
  std::unique_ptr<CRPScannerHost> m_pProxyRPScanner;
  AVCacheCell* m_hWListCache = nullptr;
};
