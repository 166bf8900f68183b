// The service's list tasks: the files the user decided to handle (quarantine, disinfection of
// "Win32." threats, deletion), the files to delete, the cloud check of collected query records
// and the import of a Plugins MD5 white list.
//
// The lists come from the main program, which runs as the user: the service (which may remove
// any file) acts on a listed file only when that user may remove it himself, when the file is the
// object its path names (held open, CScannedFile) and when the engine still finds a threat in
// it; the copy, the disinfection and the deletion go through the one handle. A file that cannot
// be read at all (held by another program) keeps the forced delete, after the user's check.
//
// The threat map, the deletion queue and the cloud records are shared between the router's
// command threads and the scan-task thread: they are touched only under the lock, and each task
// first takes its whole queue out. Calls into the owner's callback are made without the lock.
#pragma once

#include <afx.h>
#include <afxmt.h>

#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "IScanListTasks.h"
#include "ListTaskSystem.h"

class CScannedFile;

class CScanListTasks : public IScanListTasks {
 public:
  // Answers in batches of this many records.
  static constexpr DWORD kCloudBatch = 100;

  // `isOnline` tells whether the cloud can be reached.
  CScanListTasks(IScanListOwner& owner, std::function<BOOL()> isOnline,
                 IListTaskSystem& system = IListTaskSystem::Default());
  ~CScanListTasks() override;
  CScanListTasks(const CScanListTasks&) = delete;
  CScanListTasks& operator=(const CScanListTasks&) = delete;

  void LoadScanList(LPCWSTR listFile) override;
  void LoadScanList2(LPCWSTR listFile) override;
  void AddScanItem(LPCWSTR text, const ScanItemBlock& block) override;
  void LoadPluginsList(const PluginListBlock& block) override;
  bool BeforeFile(LPCWSTR path) override;
  void ListObject(const BDEngineResult& object, int* answer) override;
  bool AfterFile(LPCWSTR path) override;
  int RunPendingDeletes() override;
  int CloudCheckResults() override;
  void OnTaskFinished(DWORD command) override;
  bool IsCloudQueryRunning() const override { return m_cloudQueryRunning != 0; }

 private:
  struct TextLess {
    bool operator()(const CString& a, const CString& b) const { return wcscmp(a, b) < 0; }
  };
  using Records = std::vector<WListQueryRecord*>;

  // Reads the list file, hands each entry to `add`, then deletes the file.
  void ReadList(LPCWSTR listFile, void (CScanListTasks::*add)(const CString&, const CString&));
  void AddListEntry(const CString& path, const CString& threat);
  void AddDeleteEntry(const CString& path, const CString& threat);
  CString ThreatOf(const CString& path);
  // Whether the listed file is acted on (see above); else `result` is the file's result. The
  // file is then held, or `forced` tells that only the forced delete can reach it.
  bool MayAct(CScannedFile& file, int32_t& result, bool& forced);
  // The whole handling of one listed file (task 3): its result, or kNoResult after a stop.
  int32_t HandleListedFile(const CString& path, const CString& threat);
  // Stores a copy of the held file in the quarantine; false when a stop ended the retries.
  bool Quarantine(CScannedFile& file, const CString& threat);
  // The current record as the result of one file, from its path and state.
  void FillFileRecord(const CString& path, const CString& threat, DWORD state);
  void ReleaseQuarantineName();
  // Deletes the held file through its handle, or with the forced delete when another program
  // keeps it from that (its folder being the one named); true when it is gone.
  bool DeleteListedFile(CScannedFile& file);
  bool ForcedDelete(const CString& path);
  // Sleeps in steps of 100 ms; false as soon as a stop is asked for.
  bool WaitUnlessStopped(DWORD milliseconds);
  bool IsStopRequested();
  void SendCloudBatches(Records& records, bool online);
  void FreeCloudRecords(Records& records);
  void ImportPluginsWhiteList(const CString& name);

  IScanListOwner& m_owner;
  std::function<BOOL()> m_isOnline;
  IListTaskSystem& m_system;
  CCriticalSection m_lock;  // guards the threat map, the deletion queue and the cloud records
  std::map<CString, CString, TextLess> m_threats;
  std::deque<CString> m_deletions;
  Records m_cloudRecords;
  // The quarantine item of the listed file being handled, and why storing it failed.
  CString* m_quarantineName = nullptr;
  DWORD m_quarantineStatus;
  volatile LONG m_cloudQueryRunning = 0;
};
