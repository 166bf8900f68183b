// CZynScanner, the service's on-demand scan-task engine: one task thread takes the task commands
// from a queue and runs them in order (full, quick and custom scans, the list task, and the
// tasks without a walk), with the engine options of each task read from the settings. It keeps
// the task state the main program sees and carries out pause, resume, stop and the skipping of
// one object. The walks themselves are in ScanTargets.cpp.
#pragma once

#include <afx.h>

#include <memory>
#include <vector>

#include "IZynScanner.h"
#include "Impersonator.h"
#include "PreCount.h"
#include "ProcessScan.h"
#include "ScanTaskBase.h"
#include "ScanTaskHolders.h"
#include "ScanTaskSystem.h"
#include "ZynHandle.h"

// Engine-start states of the service (g_nScannerState).
enum : LONG {
  kEngineStartReady = 0,
  kEngineStartRetrying = 1,
  kEngineStartNotTried = 2,
  kEngineStartResetAtReboot = 3,
  kEngineStartContextsFailed = 4,
};

// The task commands with a walk.
enum : DWORD {
  kTaskFull = 0,
  kTaskQuick = 1,
  kTaskCustom = 2,
};

// Options word 9 asks for the drive-root step, word 13 for the process step.
constexpr int kOptionDriveRoots = 9;
constexpr int kOptionProcesses = 13;

// The extension list of the "listed extensions only" option (key "18").
extern const wchar_t kListedExtensions[];

class CZynScanner : public CScanTaskBase, public IProcessScanCallback, public IZynScanner {
 public:
  CZynScanner(volatile LONG* scannerState, IScanTaskSystem& system = IScanTaskSystem::Default());
  ~CZynScanner() override;

  // IZynScanner
  void SetEvents(IScanTaskEvents* events, int scanType) override;
  void QueueFull() override;
  void QueueQuick() override;
  void QueueCustom() override;
  void QueueList() override;
  void QueueEvent(DWORD command, int argument) override;
  void ClearCommands() override;
  void AddPath(LPCWSTR path) override;
  void SetClientPid(DWORD processId) override;
  DWORD GetClientPid() const override { return static_cast<DWORD>(m_clientPid); }
  bool ScanHandle(HANDLE file, LPCWSTR path, BDScanResult* result) override;
  void Pause() override;
  void Resume() override;
  void Stop() override;
  LONG GetState() const override;
  BOOL IsStopRequested() override;  // also the process scan's stop check
  void AbortCurrentObject() override;
  ULONGLONG GetFileCounter() const override;

  // IProcessScanCallback
  void ReportProcessItem(ULONGLONG cookie, const wchar_t* first, const wchar_t* second) override;

  void NotifyStateChanged(LONG previous, LONG current) override;

  // Ends the task thread: the running task stops at its next check, queued commands are not run.
  bool Shutdown() override;
  static constexpr DWORD kShutdownWaitMs = 2000;
  BOOL IsStopped() const { return m_stop; }
  // While paused, waits for the resume event (or the end of the engine).
  void WaitWhilePaused();
  // Cancels a running pre-count and waits for its thread.
  void KillPrecountThread();
  // The options of a task command (0 to 3) from the settings; false for any other command.
  static bool GetScanParameters(DWORD command, EngineOptions& out);
  // Stops the engine's auxiliary service "scan".
  static void StopScanService();

 private:
  struct EngineHolder {
    IBDScanner* engine = nullptr;
    BDEngineInstance* instance = nullptr;
    IScanTaskEvents* events = nullptr;
    EngineContextPair pair = {0, nullptr};
  };
  enum FolderRule { kRuleSkip = 1, kRuleImpersonate = 2 };
  struct FolderRuleEntry {
    CString folder;
    FolderRule rule;
  };

  static DWORD WINAPI ThreadProc(void* self);
  void InnerThreadProc();
  // False when the thread is to end.
  bool HandleCommandEvent();
  // Waits while the engine is still starting; false when the thread is to end.
  bool WaitForEngineStart();
  // The engine instance, made when there is none yet (also after an earlier failure): state 2,
  // or 5 when it cannot be made.
  bool CreateEngineInstance();
  void RunQueuedCommands();
  void RunCommand(const ScanCommand& command);
  void ClearFlags();
  bool HasInstance() const { return m_engine && m_engine->engine && m_engine->instance; }

  // ScanTargets.cpp
  void BuildRootList();
  void BuildFolderRules();
  void QueueDriveRoots();
  void QueueFolderFiles(const CString& folder);
  void ScanSystemAreasAndPaths();
  void ScanPathList();
  // Installs the events for the engine callbacks with the given context; false without engine.
  bool InstallEvents(IScanTaskEvents* events, int context);
  void ReportStep(DWORD kind, IScanTaskEvents* events);
  // False when stopped.
  bool ScanDriveRoots();
  void ScanTarget(const CString& path);
  // Applies the folder rules, then walks the folder.
  void ScanFolder(const CString& path);
  void WalkFolder(const CString& path);
  void ScanOneFile(const CString& path);
  const FolderRuleEntry* FindFolderRule(const CString& path) const;
  BOOL BeginImpersonation();
  void EndImpersonation();

  // Starts the pre-count over a copy of the path queue.
  void StartPrecount();

  ScanCommandQueue m_commands;
  ScanEventsHolder m_events;
  volatile LONG m_stop = 0;
  volatile LONG m_paused = 0;
  ZynKernelHandle m_quitEvent;
  ZynKernelHandle m_commandEvent;
  ZynKernelHandle m_resumeEvent;
  IScanTaskSystem& m_system;
  std::unique_ptr<EngineHolder> m_engine;
  std::vector<CString> m_rootList;
  volatile LONG* m_scannerState;
  volatile LONG m_clientPid = 0;
  volatile LONGLONG m_fileCounter = 0;
  bool m_nt6 = false;
  std::vector<FolderRuleEntry> m_folderRules;
  BOOL m_impersonating = FALSE;
  CImpersonator m_impersonator;
  CCriticalSection m_precountLock;  // guards m_precount
  std::unique_ptr<CPrecount> m_precount;
  ZynKernelHandle m_thread;  // last: the thread starts when everything else exists
};
