/*
 * Runs the queued scan tasks one after another on a thread of its own, which also creates the
 * engine instance. The Queue methods push a command and signal the thread; it waits for the
 * engine's start state, makes the instance if there is none, then for each command loads the
 * options, announces the task, walks its targets and reports it finished. Other threads steer a
 * running task through the interlocked stop and pause flags and through events. A command that
 * meets an unavailable engine stays queued until a later command wakes the thread.
 */
#include "ScanTaskEngine.h"

#include "ZynHandle.h"

#include <ctime>

#include "IScanTaskEvents.h"
#include "ProtectSettings.h"
#include "ScanRecords.h"

const wchar_t kListedExtensions[] =
    L"exe;com;dll;ocx;scr;bin;dat;386;vxd;sys;wdm;cla;class;ovl;ole;hlp;doc;dot;xls;ppt;wbk;wiz;pot;ppa;"
    L"xla;xlt;vbs;vbe;mdb;rtf;htm;hta;html;xml;xtp;php;asp;js;shs;chm;lnk;pif;prc;url;smm;pfd;msi;ini;"
    L"csc;cmd;bas;bat;drv;cpl";

namespace {

constexpr DWORD kIdleTickMs = 500;
constexpr DWORD kEngineStartPollMs = 100;
constexpr DWORD kCustomScanDelayMs = 500;

// The ScanErrorCode of an engine-start state that keeps the engine away.
ScanErrorCode EngineStartError(LONG scannerState) {
  switch (scannerState) {
    case kEngineStartResetAtReboot:
      return kScanErrorEngineReset;
    case kEngineStartContextsFailed:
      return kScanErrorScanContexts;
    default:
      return kScanErrorEngineStart;
  }
}

// struct tm counts years from 1900 and months from 0: 5 March 2024 is stored as 124, 2 and 5. The
// date is read as local time, and -1 lets mktime work out daylight saving.
time_t SignatureTime(const BDEngineDate& date) {
  struct tm parts = {};
  parts.tm_year = date.year - 1900;
  parts.tm_mon = date.month - 1;
  parts.tm_mday = date.day;
  parts.tm_hour = date.hour;
  parts.tm_min = date.minute;
  parts.tm_sec = date.second;
  parts.tm_isdst = -1;
  return mktime(&parts);
}

}  // namespace

std::unique_ptr<IZynScanner> CreateZynScanner(volatile LONG* scannerState) {
  return std::make_unique<CZynScanner>(scannerState);
}

// The quit event is manual-reset, so once set it ends each later wait on it; the command and
// resume events reset themselves after releasing one wait. The thread is resumed last, when the
// root list, the folder rules and its priority are in place.
CZynScanner::CZynScanner(volatile LONG* scannerState, IScanTaskSystem& system)
    : m_quitEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_commandEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_resumeEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_system(system),
      m_scannerState(scannerState) {
  m_nt6 = m_system.IsNt6OrLater();
  BuildRootList();
  BuildFolderRules();
  m_thread.Reset(CreateThread(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, nullptr));
  if (!m_thread.IsValid()) return;
  SetThreadPriority(m_thread.Get(), THREAD_PRIORITY_BELOW_NORMAL);
  ResumeThread(m_thread.Get());
}

CZynScanner::~CZynScanner() {
  // Its owner destroys it only after Shutdown succeeded; should the thread still run, the
  // members it uses stay until it has ended.
  if (!Shutdown()) WaitForSingleObject(m_thread.Get(), INFINITE);
  if (m_engine && m_engine->engine) {
    if (m_engine->instance) m_engine->engine->DestroyInstance(m_engine->instance);
    m_engine->engine->Uninitialize();
  }
}

void CZynScanner::SetEvents(IScanTaskEvents* events, int scanType) { m_events.Set(events, scanType); }

// Clears a stop left from earlier: Stop on an idle thread leaves the flag set, and it would end
// the new task at its first check.
void CZynScanner::QueueFull() {
  InterlockedExchange(&m_stop, 0);
  QueueEvent(kTaskFull, 0);
}

void CZynScanner::QueueQuick() {
  InterlockedExchange(&m_stop, 0);
  QueueEvent(kTaskQuick, 0);
}

void CZynScanner::QueueCustom() {
  InterlockedExchange(&m_stop, 0);
  QueueEvent(kTaskCustom, 0);
}

void CZynScanner::QueueList() { QueueEvent(kTaskList, 0); }

// The push comes before the signal, so the woken thread finds the command. Two signals can merge
// into one wake-up, which is why RunQueuedCommands empties the whole queue.
void CZynScanner::QueueEvent(DWORD command, int argument) {
  m_commands.Push(command, argument);
  SetEvent(m_commandEvent.Get());
}

void CZynScanner::ClearCommands() { m_commands.Clear(); }

void CZynScanner::AddPath(LPCWSTR path) { CScanTaskBase::AddPath(path); }

void CZynScanner::SetClientPid(DWORD processId) { InterlockedExchange(&m_clientPid, static_cast<LONG>(processId)); }

void CZynScanner::Pause() { InterlockedExchange(&m_paused, 1); }

void CZynScanner::Resume() {
  InterlockedExchange(&m_paused, 0);
  SetEvent(m_resumeEvent.Get());
}

void CZynScanner::Stop() {
  // The flag first: a paused task that wakes must see it, and so must the walk once the engine
  // has given up the object it is reading (an archive can hold a great deal).
  InterlockedExchange(&m_stop, 1);
  InterlockedExchange(&m_paused, 0);
  SetEvent(m_resumeEvent.Get());
  if (State() == kTaskRunning && HasInstance()) m_engine->engine->Abort(m_engine->instance);
  KillPrecountThread();
}

LONG CZynScanner::GetState() const { return State(); }

// True only tells that the engine scanned the file; the verdict is in `result`. Without an
// instance or a receiver the answer is false.
bool CZynScanner::ScanHandle(HANDLE file, LPCWSTR path, BDScanResult* result) {
  if (!InstallEvents(m_events.GetEvents(), kListScanType)) return false;
  m_engine->engine->ApplyOptions(m_engine->instance, &m_engine->pair);
  return m_engine->engine->ScanHandle(m_engine->instance, file, path, 0, result) == 0;
}

// Callers look at m_stop afterwards, since Stop and Shutdown end a pause too.
void CZynScanner::WaitWhilePaused() {
  // A resume event left over from an earlier pause only sends the loop round once more.
  const HANDLE wake[2] = {m_resumeEvent.Get(), m_quitEvent.Get()};
  while (m_paused)
    if (WaitForMultipleObjects(2, wake, FALSE, INFINITE) != WAIT_OBJECT_0) return;
}

BOOL CZynScanner::IsStopRequested() {
  WaitWhilePaused();
  return m_stop ? TRUE : FALSE;
}

// Gives up only the object being read; m_stop is left alone, so the task goes on with the next
// one.
void CZynScanner::AbortCurrentObject() {
  if (m_stop || m_paused || State() == kTaskIdle) return;
  if (HasInstance()) m_engine->engine->Abort(m_engine->instance);
}

// Exchanging 0 for 0 changes nothing but reads all 64 bits in one step, also in a 32-bit process.
ULONGLONG CZynScanner::GetFileCounter() const {
  return static_cast<ULONGLONG>(
      InterlockedCompareExchange64(const_cast<volatile LONGLONG*>(&m_fileCounter), 0, 0));
}

void CZynScanner::NotifyStateChanged(LONG previous, LONG current) {
  if (IScanTaskEvents* events = m_events.GetEvents()) events->OnStateChanged(previous, current, this);
}

// False when the thread has not ended within kShutdownWaitMs; the stop and quit requests stay in
// force and the call can be repeated.
bool CZynScanner::Shutdown() {
  // The running task sees the stop at its next check; the engine gives up the current object.
  InterlockedExchange(&m_stop, 1);
  InterlockedExchange(&m_paused, 0);
  SetEvent(m_resumeEvent.Get());
  SetEvent(m_quitEvent.Get());
  if (HasInstance()) m_engine->engine->Abort(m_engine->instance);
  if (m_thread.IsValid() && WaitForSingleObject(m_thread.Get(), kShutdownWaitMs) == WAIT_TIMEOUT) return false;
  m_thread.Reset();
  // Comes after the thread's end, because StartPrecount runs on that thread and could start
  // another count.
  KillPrecountThread();
  return true;
}

void CZynScanner::KillPrecountThread() {
  std::unique_ptr<CPrecount> precount;
  {
    // The lock covers only the swap: destroying the count waits for its thread, and that wait
    // should not hold up others who need the lock.
    CSingleLock lock(&m_precountLock, TRUE);
    precount.swap(m_precount);
  }
  precount.reset();  // cancels the count and waits for its thread
}

DWORD WINAPI CZynScanner::ThreadProc(void* self) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  static_cast<CZynScanner*>(self)->InnerThreadProc();
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}

void CZynScanner::InnerThreadProc() {
  const HANDLE wake[2] = {m_quitEvent.Get(), m_commandEvent.Get()};
  for (;;) {
    const DWORD woken = WaitForMultipleObjects(2, wake, FALSE, kIdleTickMs);
    if (woken == WAIT_OBJECT_0) return;
    if (woken == WAIT_TIMEOUT) {
      const LONG state = State();
      // RunCommand sets no idle state at its end; the first tick without a command does. The two
      // engine states are kept, and the receiver is told of the idle state again at each tick.
      if (state != kTaskEngineUnavailable && state != kTaskNoEngine) SetState(kTaskIdle, true);
      continue;
    }
    if (woken != WAIT_OBJECT_0 + 1 || !HandleCommandEvent()) return;
  }
}

// False only when the thread is to quit; after a failed engine start it answers true and the
// thread waits for the next command.
bool CZynScanner::HandleCommandEvent() {
  if (!WaitForEngineStart()) return false;
  const LONG engineStart = *m_scannerState;
  if (engineStart == kEngineStartNotTried) {
    // A stop ended the wait for the engine: what was queued is dropped.
    m_commands.Clear();
    ClearFlags();
    return true;
  }
  if (engineStart != kEngineStartReady) {
    SetState(kTaskEngineUnavailable, true);
    if (IScanTaskEvents* events = m_events.GetEvents()) events->OnError(EngineStartError(engineStart));
    return true;  // the commands stay queued for the next command event
  }
  // Without an engine instance no task runs: it would walk the files unscanned and finish clean.
  if (!CreateEngineInstance()) {
    if (IScanTaskEvents* events = m_events.GetEvents()) events->OnError(kScanErrorEngineStart);
    return true;  // the commands stay queued; the next command event tries the engine again
  }
  RunQueuedCommands();
  ClearFlags();
  return true;
}

// A stop ends the wait too and gives true; HandleCommandEvent recognises it by the state still
// being kEngineStartNotTried.
bool CZynScanner::WaitForEngineStart() {
  while (!m_stop && *m_scannerState == kEngineStartNotTried)
    if (WaitForSingleObject(m_quitEvent.Get(), kEngineStartPollMs) == WAIT_OBJECT_0) return false;
  return WaitForSingleObject(m_quitEvent.Get(), 0) != WAIT_OBJECT_0;
}

void CZynScanner::ClearFlags() {
  InterlockedExchange(&m_stop, 0);
  InterlockedExchange(&m_paused, 0);
}

// Each part that succeeded is kept: when only the instance failed, the next try does not
// initialise the engine again. Initialize answering 2 counts as a failure, and so does an
// exception. An instance that already exists gives true without a change of state.
bool CZynScanner::CreateEngineInstance() {
  if (HasInstance()) return true;
  if (!m_engine) m_engine = std::make_unique<EngineHolder>();
  bool created = false;
  try {
    if (!m_engine->engine) {
      IBDScanner* engine = m_system.Engine();
      if (engine && engine->Initialize() != 2) m_engine->engine = engine;
    }
    BDEngineInstance* instance = nullptr;
    if (m_engine->engine && m_engine->engine->CreateInstance(&instance) == 0 && instance)
      m_engine->instance = instance;
    created = HasInstance();
    if (created) {
      BDEngineDate date = {};
      date.size = sizeof(date);
      if (m_engine->engine->GetSignatureInfo(m_engine->instance, &date) == 0)
        if (IScanTaskEvents* events = m_events.GetEvents()) events->OnEngineInfo(date.count, 0, SignatureTime(date));
    }
  } catch (...) {
    created = false;
  }
  SetState(created ? kTaskEngineReady : kTaskEngineUnavailable, true);
  return created;
}

// The command's options are stored before the engine gets them, and OnReset comes before the
// task's first object. A command that GetScanParameters refuses runs with the options last stored.
void CZynScanner::RunQueuedCommands() {
  ScanCommand command = {};
  while (WaitForSingleObject(m_quitEvent.Get(), 0) != WAIT_OBJECT_0 && m_commands.Pop(command)) {
    EngineOptions options;
    if (GetScanParameters(command.command, options)) SetParameters(options);
    if (HasInstance()) {
      GetParameters(options);
      m_engine->engine->SetOptions(m_engine->instance, &options);
    }
    if (IScanTaskEvents* events = m_events.GetEvents()) events->OnReset(command.command);
    RunCommand(command);
    if (IScanTaskEvents* events = m_events.GetEvents()) events->OnFinished(command.command);
  }
}

void CZynScanner::RunCommand(const ScanCommand& command) {
  SetState(kTaskRunning, true);
  switch (command.command) {
    case kTaskFull:
      // The queue is filled before the scan starts, because the pre-count works from a copy of it.
      // Clearing it afterwards drops the paths a stop left over, so that the next task does not
      // scan them.
      QueueDriveRoots();
      ScanSystemAreasAndPaths();
      ClearPathQueue();
      StopScanService();
      break;
    case kTaskQuick: {
      const CString windows = m_system.WindowsFolder();
      QueueFolderFiles(windows);
      QueueFolderFiles(windows + L"\\system");
      QueueFolderFiles(windows + L"\\system32");
      ScanSystemAreasAndPaths();
      ClearPathQueue();
      break;
    }
    case kTaskCustom:
      // Waiting on the quit event instead of sleeping lets Shutdown cut the delay short.
      WaitForSingleObject(m_quitEvent.Get(), kCustomScanDelayMs);
      ScanSystemAreasAndPaths();
      ClearPathQueue();
      break;
    case kTaskList:
      ScanPathList();
      ClearPathQueue();
      break;
    default:
      if (IScanTaskEvents* events = m_events.GetEvents()) events->OnEvent(command.command, command.argument);
      break;
  }
}

bool CZynScanner::GetScanParameters(DWORD command, EngineOptions& out) {
  if (command > kTaskList) return false;
  const CProtectSettings settings;
  const DWORD archives = static_cast<DWORD>(settings.m_nScanArchives);  // key "19"
  // With the archive setting at 0 and all files wanted, a custom scan gets 1 in words[1], words[2]
  // and words[4] where a full scan gets 0. When only listed files are wanted, words[1] and
  // words[2] are 0 for both.
  const DWORD b = command == kTaskCustom ? 1 : archives;
  const bool listedOnly = settings.m_nProgramFilesOnly != 0;  // key "18"
  DWORD* words = out.words;
  words[0] = sizeof(EngineOptions);
  words[1] = words[2] = listedOnly ? 0 : b;
  words[3] = 0;
  words[4] = command == kTaskCustom ? 1 : archives;
  words[5] = command == kTaskFull ? static_cast<DWORD>(settings.m_nScanHeuristics) : 0;        // key "17"
  // The full scan takes the setting; for the others the comparison itself is the value: 1 for the
  // quick scan, 0 for custom and list.
  words[6] = command == kTaskFull ? static_cast<DWORD>(settings.m_nScanMemory) : command == kTaskQuick;  // "13"
  words[7] = command == kTaskQuick ? 1 : 0;
  words[8] = 0;
  words[kOptionDriveRoots] = command == kTaskFull ? static_cast<DWORD>(settings.m_nScanBootSector) : 0;  // "15"
  words[10] = 0;
  words[11] = 1;
  words[12] = command == kTaskFull || command == kTaskList ? 1 : 0;
  words[kOptionProcesses] = command == kTaskFull ? static_cast<DWORD>(settings.m_nScanRootkits) : 0;  // "16"
  out.texts[0] = listedOnly ? _bstr_t(kListedExtensions) : _bstr_t(L"");
  out.texts[1] = _bstr_t();
  out.texts[2] = _bstr_t();
  return true;
}

// Failures are passed over, as the scan is already done. A full scan that was stopped comes here
// as well.
void CZynScanner::StopScanService() {
  const ZynServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) return;
  if (const ZynServiceHandle service{OpenServiceW(manager.Get(), L"scan", SERVICE_STOP)}) {
    SERVICE_STATUS status = {};
    ControlService(service.Get(), SERVICE_CONTROL_STOP, &status);
  }
}
