// One scan context of the on-access check: its own engine instance, the head of the file it is
// scanning, and the queues of files it hands to the worker thread. Contexts 0 to 19 belong to the
// driver's scanner threads, context 20 to the worker.
#pragma once

#include <afx.h>
#include <afxmt.h>

#include <deque>

#include "IBDScanner.h"
#include "OnAccessHost.h"
#include "OnAccessItems.h"

class CScanContext {
 public:
  explicit CScanContext(OnAccessEnvironment& env) : m_env(env) {}
  ~CScanContext();
  CScanContext(const CScanContext&) = delete;
  CScanContext& operator=(const CScanContext&) = delete;

  // Creates the engine instance with the options and the result callback of a driver context,
  // or of the worker; 0 without an engine.
  BOOL Init(bool worker, const EngineOptions& options);
  void ReapplyOptions(const EngineOptions& options);
  // The worker's callback: QueuedScanCallback for its queued scans, else WorkerScanCallback.
  void SetHandlingCallbacks(bool queued);

  // Clears the per-file head (releasing what it holds) and takes the path (whole).
  void ResetHead(LPCWSTR path = L"");
  // The head's file is the one held open through `file` (what the quarantine copies).
  void HoldFile(HANDLE file) { m_hFile = file; }
  // Frees the quarantine name and the query record held.
  void Release();
  BOOL ScanHandle(HANDLE file, LPCWSTR path, BDScanResult* result);
  // Asks the local white list and the arfp list about the head's file, once per file.
  void CheckWhiteList(const BDEngineResult* result);
  // Stores a copy of the head's file (read through its handle) in the quarantine store unless one
  // is held already; 1 when the context holds the copy's name.
  BOOL AddQuarantineOnce(LPCWSTR threat);
  // Takes the quarantine copy back out of the store.
  void TakeQuarantineBack();

  void PushScan(ScanQueueItem item);
  void PushInfected(InfectedItem item);
  void DrainScanQueue(std::deque<ScanQueueItem>& list);
  void DrainInfectedQueue(std::deque<InfectedItem>& list);
  void ClearQueues();

  OnAccessEnvironment& Env() { return m_env; }

  // Engine result callbacks (context: the CScanContext).
  static void OnAccessResultCallback(BDEngineResult* result, int* answer, void* context);
  static void WorkerScanCallback(BDEngineResult* result, int* answer, void* context);

  // The per-file head.
  CString m_strPath;
  HANDLE m_hFile = nullptr;
  LONG m_bSync = 0;
  LONG m_bOnline = 0;
  LONG m_bWhiteChecked = 0;
  LONG m_bWhite = 0;
  LONG m_bNeedsCloud = 0;
  QueryRecordPtr m_QueryRecord;
  QuarantineNamePtr m_QuarantineName;

 private:
  void SetResultCallback(BDResultCallback callback);

  OnAccessEnvironment& m_env;
  IBDScanner* m_pEngine = nullptr;
  BDEngineInstance* m_pInstance = nullptr;
  CCriticalSection m_scanLock;
  std::deque<ScanQueueItem> m_ScanQueue;
  CCriticalSection m_infectedLock;
  std::deque<InfectedItem> m_InfectedQueue;
};
