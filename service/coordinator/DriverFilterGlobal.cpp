/*
 * Ties the on-access protection together: it applies settings, starts and stops the filter driver,
 * and owns the scanner objects and two background threads. Messages from the link arrive in OnSO,
 * OnSB and OnSQ, which turn them into protection changes, a driver file update or a stop request.
 * The worker thread runs the protection's periodic pass, and the net-query thread sends queries
 * when woken. Both watch one stop event, which RequestStop sets along with the flags
 * g_bProtectionOff and m_bQuit. On the way out StopThreads has to come before ReleaseRPObjects,
 * because the worker's passes go through the protection that uses those objects.
 */
#include "DriverFilterGlobal.h"

#include <SystemFunctions.h>
#include <ZBEngineComRegistrar.h>
#include <process.h>

#include "BDScannerRegistry.h"
#include "ProcessCount.h"
#include "ScannerInitThread.h"
#include "ServiceDebugLog.h"
#include "WmiSecurityCenter.h"

namespace {

constexpr wchar_t kMainAppPathsKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Zynvg.exe";
constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr size_t kEngineOption2Word = 5;

void SetStringValue(HKEY key, LPCWSTR name, const CString& value) {
  // The size is in bytes and takes in the terminating null, as REG_SZ data requires: "ab" is
  // stored as 6 bytes.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(static_cast<LPCWSTR>(value)),
                 static_cast<DWORD>((value.GetLength() + 1) * sizeof(wchar_t)));
}

void DeleteMainRunValue() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, L"Zynvg");
  RegCloseKey(key);
}

// Exchanges `value` into `member`; the value it had.
LONG Exchange(volatile LONG& member, LONG value) { return InterlockedExchange(&member, value); }

// A thread of the C runtime (the worker and the net-query thread use its heap and exceptions).
HANDLE StartThread(unsigned(__stdcall* proc)(void*), void* self) {
  // _beginthreadex returns 0 on failure, which becomes a null handle.
  return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, proc, self, 0, nullptr));
}

}  // namespace

bool CoordinatorSystem::DefaultDesktopRunning() { return CountProcessesByName(L"explorer.exe") > 0; }

CoordinatorSystem CoordinatorSystem::Default() {
  static CWmiSecurityCenter wmi;
  return CoordinatorSystem{IMonitorCheckSystem::Default(), wmi, SecurityCenterSystem::Current()};
}

// Members are built in the order of their declaration, not of this list. The program paths, the
// extension list, the stop event and the driver must stay declared before m_protection, which
// receives them here.
CDriverFilter_Global::CDriverFilter_Global(const CoordinatorSystem& system)
    : COnAccessCommunication(FALSE, WriteServiceDebugLog),
      m_system(system),
      m_strMainExe(GetModuleFolder() + L"Zynvg.exe"),
      m_strViewerExe(GetModuleFolder() + L"ZynRidad.exe"),
      m_hStopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_hQueryEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_driver(&OnAccessScanFileCallback, m_nOption4, system.driverLibrary, system.driverSystem,
               FilterDriverPaths::Default()),
      m_flDriver(m_driver),
      m_sender(*this),
      m_protection(OnAccessSetup{*this, m_sender, m_flDriver, &GetBDScanner, m_strMainExe, m_strViewerExe,
                                 m_PreDefList, m_hStopEvent.Get()}) {
  const DWORD length = GetModuleFileNameW(nullptr, m_szProgramFolder, MAX_PATH);
  // A result equal to MAX_PATH means the path was cut, and the folder is then left empty rather
  // than wrong. Otherwise "C:\P\svc.exe" becomes "C:\P", without a closing backslash, so users of
  // the folder add their own.
  if (length < MAX_PATH) {
    if (wchar_t* slash = wcsrchr(m_szProgramFolder, L'\\')) *slash = L'\0';
  } else {
    m_szProgramFolder[0] = L'\0';
  }

  m_EngineOptions.words[0] = sizeof(EngineOptions);
  // Starts from the default of m_nOption2; ApplyEngineOption2 rewrites the same word when the
  // setting changes.
  m_EngineOptions.words[kEngineOption2Word] = static_cast<DWORD>(m_nOption2);
  m_EngineOptions.words[9] = 1;
  m_EngineOptions.words[10] = 1;

  // The two flags mean protection on and library up to date, in the order ReloadOptions passes
  // them. They start as true here, and ReloadOptions registers again with the current values.
  RegisterSecurityCenter(m_system.securityCenter, m_system.securityCenterSystem,
                         SecurityCenterEntry::ForThisProduct(true, true));
  PublishSettings();
}

CDriverFilter_Global::~CDriverFilter_Global() {
  // Only the initialisation task is ended here. The worker and net-query threads hold a bare
  // pointer to this object, so StopThreads must have run before it is destroyed.
  if (!m_scannerInit) return;
  m_scannerInit->Cancel();
  // A thread still inside the engine's initialisation is not terminated there (that could leave
  // the loader or heap lock held): it and its task are left to end with the process.
  if (!m_scannerInit->WaitForEnd(kThreadEndWaitMs)) static_cast<void>(m_scannerInit.release());
}

void CDriverFilter_Global::PublishSettings() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMainAppPathsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) == ERROR_SUCCESS) {
    SetStringValue(key, L"Path", m_szProgramFolder);
    // A null name writes the default value of the key, where App Paths keeps the full path of the
    // program.
    SetStringValue(key, nullptr, m_strMainExe);
    RegCloseKey(key);
  }
  CProtectSettings settings;
  if (IsVistaOrLater() && settings.m_nUacStepDone == 0) StartUacStep(settings);
}

void CDriverFilter_Global::StartUacStep(CProtectSettings& settings) {
  // The quotes keep a folder with spaces in one piece. CreateProcessW may write into the command
  // line, so it gets the string's own buffer and not a constant.
  CString commandLine = L"\"" + CString(m_szProgramFolder) + L"\\depZyn.exe\" /uac";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, commandLine.GetBuffer(commandLine.GetLength()), nullptr, nullptr, FALSE, 0,
                      nullptr, m_szProgramFolder, &startup, &process))
    return;  // tried again at the next start
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // The step counts as done once the process has started; its end and exit code are not waited
  // for.
  settings.m_nUacStepDone = 1;
  settings.Save();
}

BOOL CDriverFilter_Global::CreateRPObjects() {
  // It ends by itself once the engine is up; it is never ended by force (see the destructor).
  if (!m_scannerInit) {
    m_scannerInit = std::make_unique<CScannerInitThread>(&GetBDScanner);
    m_scannerInit->StartOwned();
  }
  if (m_pRPOut) return FALSE;
  m_pRPOut.reset(new CRPOutImpl);
  // The scanner keeps a bare pointer to the output object and the host one to the scanner, hence
  // this order here and the reverse in ReleaseRPObjects.
  m_pRPScanner.reset(new CRPScanner_Impl(m_pRPOut.get(), &g_nScannerState, this));
  m_pProxyRPScanner.reset(new CRPScannerHost(m_pRPScanner.get(), m_system.routerHost));
  m_pRPOut->Init();
  m_pRPScanner->CreateWhiteCache();
  m_hWListCache = m_pRPOut->CreateAVCache();
  m_protection.SetOutput(m_pRPOut.get(), m_hWListCache);
  // Made active last, when its output and cache are already in place.
  COnAccessProtection::SetActive(&m_protection);
  return TRUE;
}

BOOL CDriverFilter_Global::ReleaseRPObjects() {
  // The protection is detached first, so that it no longer refers to the output and cache released
  // below.
  COnAccessProtection::SetActive(nullptr);
  m_protection.SetOutput(nullptr, nullptr);
  if (m_pRPScanner && !m_pRPScanner->EndTasks()) {
    // A task thread held by an engine call that does not return must not outlive what it uses:
    // the router host, the scanner and the output object stay for the process's last moments.
    static_cast<void>(m_pProxyRPScanner.release());
    static_cast<void>(m_pRPScanner.release());
    static_cast<void>(m_pRPOut.release());
    m_hWListCache = nullptr;
    return TRUE;
  }
  m_pProxyRPScanner.reset();
  m_pRPScanner.reset();
  // The cache comes from the output object and is closed through it, so this has to happen before
  // that object goes.
  if (m_hWListCache != nullptr && m_pRPOut) m_pRPOut->CloseAVCache(m_hWListCache);
  m_hWListCache = nullptr;
  m_pRPOut.reset();
  return TRUE;
}

void CDriverFilter_Global::StartThreads() {
  // The worker's handle marks the threads as started. Without an engine adapter nothing is
  // started, and a later call can try again.
  if (m_hWorkerThread.IsValid() || GetBDScanner() == nullptr) return;
  EngineComRegistrar(TRUE);
  m_hWorkerThread.Reset(StartThread(&WorkerThreadProc, this));
  m_hNetQueryThread.Reset(StartThread(&NetQueryThreadProc, this));
}

void CDriverFilter_Global::RequestStop() {
  InterlockedExchange(&g_bProtectionOff, 1);
  // The event wakes threads that are waiting; m_bQuit is for code that looks between waits, such
  // as StopRequested and the net query.
  SetEvent(m_hStopEvent.Get());
  InterlockedExchange(&m_bQuit, 1);
}

bool CDriverFilter_Global::StopRequested() const {
  // A wait of zero only looks at the event. It is a manual-reset event, so looking does not use up
  // the signal for the other waiters.
  return m_bQuit != 0 || WaitForSingleObject(m_hStopEvent.Get(), 0) == WAIT_OBJECT_0;
}

void CDriverFilter_Global::StopThreads() {
  if (m_bThreadsStopped) return;
  m_bThreadsStopped = true;
  // Requested before the waits, or both threads would run on through their full timeouts. With the
  // stop set, the two waits take at most 1000 ms each.
  RequestStop();
  // Threads still running after their wait are left to end with the process.
  if (m_hWorkerThread.IsValid()) WaitForSingleObject(m_hWorkerThread.Get(), kThreadEndWaitMs);
  if (m_hNetQueryThread.IsValid()) WaitForSingleObject(m_hNetQueryThread.Get(), kThreadEndWaitMs);
  if (m_bProtectionStarted) m_driver.StopDriverAndScanner();
  // This closes the handles only; a thread that is still running is not ended by it.
  m_hWorkerThread.Reset();
  m_hNetQueryThread.Reset();
  // The scanner-initialisation task, should the engine still not be up, stops at its next try.
  if (m_scannerInit) m_scannerInit->Cancel();
}

void CDriverFilter_Global::OnExiting() {
  // By its path in the program folder: a service running as LocalSystem must not take a
  // library of that name from anywhere else on the search path. It stays loaded.
  if (HMODULE reporter = LoadLibraryW(CString(m_szProgramFolder) + L"\\CrashReport.dll")) {
    if (auto onExiting = reinterpret_cast<int (*)()>(GetProcAddress(reporter, "OnExiting"))) onExiting();
  }
  if (!m_bThreadsStopped) {
    StopThreads();
    ReleaseRPObjects();
  }
  Sleep(1000);
}

int CDriverFilter_Global::SetProtection(BOOL wanted) {
  if (wanted) {
    // A request that matches the present state leaves the driver and the caches alone; it reloads
    // the options and reports the state again.
    if (g_bProtectionOff == 0) {
      ReloadOptions();
      return m_bProtectionStarted ? kProtectionRuns : kProtectionFailed;
    }
    if (!m_bProtectionStarted) m_bProtectionStarted = m_driver.StartProtection();
    // The settings are applied while the flag still says off, so the options are current when
    // protection comes on.
    OnSettingsChanged();
  } else if (g_bProtectionOff != 0) {
    ReloadOptions();
    return kProtectionOff;
  }
  InterlockedExchange(&g_bProtectionOff, wanted ? 0 : 1);
  // Decisions cached before the switch must not be used after it.
  if (m_bProtectionStarted) FlushCaches();
  ReloadOptions();
  if (!wanted) return kProtectionOff;
  return m_bProtectionStarted ? kProtectionRuns : kProtectionFailed;
}

void CDriverFilter_Global::ReloadOptions() {
  CProtectSettings settings;
  RegisterSecurityCenter(m_system.securityCenter, m_system.securityCenterSystem,
                         SecurityCenterEntry::ForThisProduct(g_bProtectionOff == 0, settings.m_nLibraryUpToDate != 0));
}

void CDriverFilter_Global::OnSettingsChanged() {
  CProtectSettings settings(TRUE);
  DeleteMainRunValue();
  OnAccessOptions& options = m_protection.Options();
  Exchange(options.gameMode, settings.m_nGameMode);
  m_driver.SetLevelOptions(settings.m_nLevel);

  const bool manual = settings.m_nManualHandling != 0;
  // Exchange returns the old value, which the comparisons below need to find what really changed.
  // Manual handling turns off both automatic handling and deletion; without it, deletion also
  // needs m_nKeepUncleaned to be 0.
  const LONG oldAutoHandle = Exchange(options.autoHandle, manual ? 0 : 1);
  const LONG oldDeleteInfected = Exchange(options.deleteInfected, !manual && settings.m_nKeepUncleaned == 0);
  const LONG oldOption2 = Exchange(m_nOption2, settings.m_nGuardOption2);
  const LONG oldOnlyListed = Exchange(options.onlyListedExtensions, settings.m_nListedExtensionsOnly == 1);
  // m_nOption4 is fed by m_nGuardOption3; the two numbers do not match.
  const LONG oldOption4 = Exchange(m_nOption4, settings.m_nGuardOption3);
  Exchange(options.level, settings.m_nLevel);
  Exchange(options.messengerFiles, settings.m_nScanMessengerFiles);

  // The values above are stored even when protection has not started, so a later start finds them.
  // SetProtection sets m_bProtectionStarted before it calls this, so a first start passes this
  // point.
  if (!m_bProtectionStarted) return;
  if (oldAutoHandle != options.autoHandle || oldOption2 != m_nOption2 ||
      oldOnlyListed != options.onlyListedExtensions || oldOption4 != m_nOption4) {
    m_driver.ReloadOption();
    if (oldOption2 != m_nOption2) ApplyEngineOption2(m_nOption2);
  }
  // Only a change from off to on drops the caches: deleteInfected going from 0 to 1 flushes, from
  // 1 to 0 does not.
  if ((oldDeleteInfected == 0 && options.deleteInfected != 0) || (oldOption2 == 0 && m_nOption2 != 0))
    FlushCaches();
}

void CDriverFilter_Global::ApplyEngineOption2(LONG option2) {
  // WorkerStep hands over the same structure, so later passes carry the new word too.
  m_EngineOptions.words[kEngineOption2Word] = static_cast<DWORD>(option2);
  m_protection.ReapplyOptions(m_EngineOptions);
}

void CDriverFilter_Global::OnUserWhiteListUpdated() {
  if (!m_pRPOut) return;
  // Requests get no decision meanwhile; detections wait in their queues instead of being dropped.
  COnAccessProtection::CSuspension suspension = m_protection.Suspend();
  // The driver's cache is dropped only when the reload reports success; the service's own cache is
  // reset either way.
  if (m_pRPOut->ReloadUserWList()) FlushCaches();
  m_protection.ResetCache();
}

void CDriverFilter_Global::FlushCaches() {
  // Decisions are kept both in the service and in the driver, and clearing one alone would leave
  // old ones in the other.
  m_protection.ResetCache();
  m_driver.FlushDriverCache();
}

void CDriverFilter_Global::WorkerStep() { m_protection.WorkerStep(m_EngineOptions); }

void CDriverFilter_Global::MonitorProcesses() { m_protection.MonitorProcesses(m_bProtectionStarted != FALSE); }

bool CDriverFilter_Global::IsScanning() { return ScanningState() != 0; }

// Answers 0 before the scanner is created and after it is released, so callers need no check of
// their own.
DWORD CDriverFilter_Global::ScanningState() { return m_pRPScanner ? m_pRPScanner->IsScanning() : 0; }

bool CDriverFilter_Global::IsOnline() { return IsInternetConnected() != FALSE; }

// The event resets itself when the wait returns, so several calls before the thread wakes lead to
// one query.
void CDriverFilter_Global::WakeNetQuery() { SetEvent(m_hQueryEvent.Get()); }

void CDriverFilter_Global::OnSO(int protectionWanted, ULONGLONG sequence) {
  const int result = SetProtection(protectionWanted != 0);
  // The 64-bit sequence goes back as two halves, the low one first: 0x0000000100000002 is sent as
  // 2 and 1.
  SendSS(result, 0, static_cast<DWORD>(sequence), static_cast<DWORD>(sequence >> 32));
  SendGL(m_protection.Processes().DoNotDisturb());
}

void CDriverFilter_Global::OnSB(int value) { m_driver.InstallDriverFile(value); }

void CDriverFilter_Global::OnSQ(int value) {
  // These steps belong to value 1 alone, while every value ends in the stop request. That request
  // does not wait for the threads; StopThreads does.
  if (value == 1) {
    CMonitorCheck(m_system.serviceControl).SetFailureActions(false);
    UnregisterSecurityCenter(m_system.securityCenter, m_system.securityCenterSystem);
    m_driver.ResetDriverStartValue(m_bProtectionStarted);
  }
  RequestStop();
}

unsigned __stdcall CDriverFilter_Global::WorkerThreadProc(void* self) {
  static_cast<CDriverFilter_Global*>(self)->RunWorker();
  return 0;
}

unsigned __stdcall CDriverFilter_Global::NetQueryThreadProc(void* self) {
  static_cast<CDriverFilter_Global*>(self)->RunNetQuery();
  return 0;
}

bool CDriverFilter_Global::WaitForDesktop() {
  if (m_system.desktopRunning()) return true;
  for (DWORD second = 0; second < m_system.desktopWaitSeconds; ++second) {
    if (WaitForSingleObject(m_hStopEvent.Get(), 1000) != WAIT_TIMEOUT) return false;
  }
  return true;
}

void CDriverFilter_Global::RunWorker() {
  if (!WaitForDesktop()) return;
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
  // One wait serves as both the pause between passes and the stop check, so a stop cuts the pause
  // short. A failed wait ends the loop too, instead of letting it spin.
  while (WaitForSingleObject(m_hStopEvent.Get(), kWorkerPeriodMs) == WAIT_TIMEOUT && !StopRequested()) {
    try {
      WorkerStep();
    } catch (...) {
      // The next pass runs as usual.
    }
  }
}

void CDriverFilter_Global::RunNetQuery() {
  // The stop event comes first because WaitForMultipleObjects reports the lowest signalled index,
  // so a stop wins over a pending query.
  const HANDLE events[] = {m_hStopEvent.Get(), m_hQueryEvent.Get()};
  for (;;) {
    const DWORD woken = WaitForMultipleObjects(2, events, FALSE, kNetQueryPeriodMs);
    if (woken == WAIT_OBJECT_0 || woken == WAIT_FAILED) return;
    // A timeout only starts the wait again; the query runs when WakeNetQuery has set the event.
    if (woken == WAIT_OBJECT_0 + 1) m_protection.QueryNet(m_bQuit != 0);
  }
}
