// The on-access side of the service put together: the file check with its cache and scan
// contexts, the worker's queued scans, the infected-file handling, the process watch and the
// messenger watcher. The coordinator owns one and drives it from its threads:
//   driver threads  -> OnAccessScanFileCallback (registered under id 0x10001012)
//   worker thread   -> WorkerStep
//   net-query thread-> QueryNet
//   service loop    -> MonitorProcesses
#pragma once

#include <afx.h>

#include <deque>

#include "InfectedFileHandler.h"
#include "MessengerWatch.h"
#include "OnAccessCheck.h"
#include "ProcessWatch.h"

struct OnAccessSetup {
  IOnAccessHost& host;
  IOnAccessSender& sender;
  IOnAccessDriver& driver;
  std::function<IBDScanner*()> engine;  // the adapter "BD" (GetBDScanner)
  CString mainExe;                      // program folder + "Zynvg.exe"
  CString viewerExe;                    // program folder + "ZynRidad.exe"
  const CPreDefList& preDefList;
  HANDLE stopEvent;  // the service's; ends the messenger watchers
  CProcessWatch::MakerSignatureTest signedByMaker = CProcessWatch::DefaultSignatureTest();
  size_t cacheBound = FileStateCache::kDefaultBound;
};

class COnAccessProtection {
 public:
  explicit COnAccessProtection(const OnAccessSetup& setup);
  ~COnAccessProtection();
  COnAccessProtection(const COnAccessProtection&) = delete;
  COnAccessProtection& operator=(const COnAccessProtection&) = delete;

  // The output object and its white-list cache cell, before protection starts; (null, null)
  // before the output object goes, which drops everything waiting.
  void SetOutput(I_RPOutInterface* out, AVCacheCell* cell);
  OnAccessOptions& Options() { return m_env.options; }

  // This object answers the driver's callback (one at a time in the process; null to stop).
  static void SetActive(COnAccessProtection* protection);

  // One pass of the worker: the scan contexts' engines, the infected files, the queued scans;
  // while protection is off the waiting files are dropped.
  void WorkerStep(const EngineOptions& options);
  void QueryNet(bool quitting) { m_handler.QueryNet(quitting); }
  void MonitorProcesses(bool protectionStarted) { m_processes.MonitorProcesses(protectionStarted); }
  // Every cached file state back to unknown.
  void ResetCache() { m_check.Cache().ResetAll(); }
  void ReapplyOptions(const EngineOptions& options) { m_check.ReapplyOptions(options); }

  // While the user white list is reloaded: requests get no decision, detections stay queued.
  class CSuspension {
   public:
    explicit CSuspension(OnAccessEnvironment& env) : m_env(env) { InterlockedIncrement(&m_env.suspended); }
    ~CSuspension() { InterlockedDecrement(&m_env.suspended); }
    CSuspension(const CSuspension&) = delete;
    CSuspension& operator=(const CSuspension&) = delete;

   private:
    OnAccessEnvironment& m_env;
  };
  CSuspension Suspend() { return CSuspension(m_env); }

  COnAccessCheck& Check() { return m_check; }
  CInfectedFileHandler& Handler() { return m_handler; }
  CProcessWatch& Processes() { return m_processes; }
  CMessengerWatch& Messenger() { return m_messenger; }

 private:
  void ScanQueuedFiles();
  void GatherScanQueues();
  void ScanQueuedFile(const ScanQueueItem& item, bool online);

  OnAccessEnvironment m_env;
  CProcessWatch m_processes;
  CMessengerWatch m_messenger;
  COnAccessCheck m_check;
  CInfectedFileHandler m_handler;
  std::deque<ScanQueueItem> m_ScanList;  // the worker's own
};

// The driver's scan callback: thread index, requesting process, DOS path, the driver's handle
// of the file, four values not used, the request flags.
LONG WINAPI OnAccessScanFileCallback(ULONG threadIndex, ULONG processId, const WCHAR* path, HANDLE* file,
                                     ULONG_PTR reserved1, ULONG_PTR reserved2, ULONG_PTR reserved3,
                                     ULONG_PTR reserved4, ULONG flags);
