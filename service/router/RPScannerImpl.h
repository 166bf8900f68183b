// The service's scanner: the commands of the scan channel become calls on the scan-task engine,
// and the engine's reports become scan records sent through the registered callback.
//
// Locks: the main lock guards the last path (and, in the list tasks, their queues); the callback
// lock guards the callback and the count of calls on their way through it. The two are never
// held together. A call into the callback waits for the main program's reply, so it is made
// outside the lock; SetCallback waits until the calls made with the old callback have ended.
#pragma once

#include <RPOutInterface.h>
#include <RPScanner.h>
#include <afx.h>
#include <afxmt.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "IScanListTasks.h"
#include "IScanTaskEvents.h"
#include "IZynScanner.h"

// What the scanner forwards to the on-access coordinator when the main program asks.
class IScanSettingsTarget {
 public:
  virtual ~IScanSettingsTarget() = default;
  virtual void OnSettingsChanged() = 0;
  virtual void OnUserWhiteListUpdated() = 0;
  virtual void ReloadOptions() = 0;
};

// How the scanner makes its task engine and its list tasks; tests put fakes in.
struct RPScannerParts {
  std::function<std::unique_ptr<IZynScanner>(volatile LONG* scannerState)> makeTasks;
  std::function<std::unique_ptr<IScanListTasks>(IScanListOwner& owner)> makeListTasks;

  static RPScannerParts Default();
};

class CRPScanner_Impl : public I_RPScanner, public IScanTaskEvents, private IScanListOwner {
 public:
  // `output`, `scannerState` and `coordinator` are borrowed and may be null.
  CRPScanner_Impl(I_RPOutInterface* output, volatile LONG* scannerState,
                  IScanSettingsTarget* coordinator,
                  const RPScannerParts& parts = RPScannerParts::Default());
  ~CRPScanner_Impl() override;
  CRPScanner_Impl(const CRPScanner_Impl&) = delete;
  CRPScanner_Impl& operator=(const CRPScanner_Impl&) = delete;

  // Takes the output's white-list cache cell once.
  void CreateWhiteCache();
  // Ends the task thread, with the task engine's bound; false when it still runs: the scanner,
  // its output and its router host must then stay until the process ends.
  bool EndTasks();

  // I_RPScanner
  void SetCallback(I_RPScannerCallback* callback) override;
  int AddScanPath(const wchar_t* path) override;
  int LoadScanList(const wchar_t* listFile) override;
  int LoadScanList2(const wchar_t* listFile) override;
  int AddScanItem(const wchar_t* text, const ScanItemBlock* block) override;
  int SetClientPid(DWORD processId) override;
  int StartScan(int scanType) override;
  DWORD IsScanning() override;
  int Pause() override;
  int Resume() override;
  int Stop() override;
  int StopAll() override;
  DWORD IsIdle() override;
  int SkipFile(const wchar_t* path) override;
  int LoadPluginsList(const PluginListBlock* block) override;
  int OnSettingsChanged() override;
  int OnUserWhiteListUpdated() override;
  int ReloadOptions() override;
  int GetServicePid() override;

  // IScanTaskEvents
  BOOL WantObjectCallback() override;
  BOOL WantProgressCallback() override;
  void OnScanObject(BDEngineResult* object, int* answer, int context) override;
  void OnEngineProgress(DWORD a, DWORD b, DWORD c, DWORD d, int context) override;
  void OnStateChanged(int previous, int current, const void* engine) override;
  void OnReset(DWORD command) override;
  void OnFileScanBegin() override;
  void OnSizeCounter(DWORD low, DWORD high, BOOL final) override;
  void OnFinished(DWORD command) override;
  void OnEngineInfo(DWORD signatures, DWORD reserved, time_t signatureTime) override;
  int OnEvent(DWORD command, int argument) override;
  void OnError(int code) override;
  bool BeforeFile(LPCWSTR path) override;
  bool AfterFile(LPCWSTR path) override;

 private:
  // IScanListOwner
  bool AcceptLastPath(LPCWSTR path) override;
  IZynScanner& Tasks() override { return *m_ZynScanner; }
  I_RPOutInterface* Output() override { return m_pOutput; }
  AVCacheCell* CacheCell() override { return m_pCacheCell; }
  ScanProgressRecord& CurrentRecord() override { return m_record; }
  void FillRecord(const BDEngineResult& object, LPCWSTR splitPath, LPCWSTR splitName) override;
  int SendFileResult() override;
  int SendItemsProcessed(const NetQueryBatchResult& result) override;

  // Runs `call` with the callback outside the callback lock; 0 without a callback.
  template <typename Call>
  int InvokeCallback(Call call);
  bool HasCallback();
  void ReportObject(const BDEngineResult& object, int* answer);
  bool IsDroppedObject(const BDEngineResult& object) const;
  // Verdict of the white lists for a threat; fills the extra block when the cloud is asked.
  bool CheckWhiteLists(const CString& path, const CString& name, LPCWSTR threat, int* answer,
                       bool* stopped);
  // The text SkipFile compares: the record's path, or the first part of a combined name.
  CString CurrentObjectPath() const;

  I_RPScannerCallback* m_pCallback = nullptr;
  std::unique_ptr<IZynScanner> m_ZynScanner;
  I_RPOutInterface* m_pOutput;
  IScanSettingsTarget* m_pCoordinator;
  // The current record is written by the scan-task thread; the record lock lets SkipFile read
  // its texts whole. It is taken last and around no call.
  ScanProgressRecord m_record;
  CloudQueryBlock m_extra;
  std::atomic<ULONGLONG> m_total{0};  // written by the pre-count thread
  ULONGLONG m_objects = 0;
  ULONGLONG m_files = 0;
  volatile LONG m_bFilePhase = 0;
  volatile LONG m_bKind3 = 0;
  bool m_bWhite = false;
  bool m_bNeedsExtra = false;
  AVCacheCell* m_pCacheCell = nullptr;
  CString m_strLastPath;
  volatile LONG m_dwTaskCommand = 0;
  volatile LONG m_dwServicePid = 0;
  CCriticalSection m_mainLock;
  std::mutex m_callbackLock;
  std::condition_variable m_callbacksEnded;
  int m_callsInFlight = 0;
  mutable CCriticalSection m_recordLock;
  std::unique_ptr<IScanListTasks> m_pListTasks;
};
