// The tasks that carry out the main program's decisions after a scan: the list of files to
// handle (command 12, task 3), the list of files to delete (command 14, task 1002), the cloud
// check of collected query records (command 2, task 1001) and the import of a Plugins MD5 white
// list (command 10). The scanner forwards to them; they report through their owner.
#pragma once

#include <RPOutInterface.h>
#include <ScanRecords.h>
#include <afx.h>

#include <memory>

#include "IBDScanner.h"

class IZynScanner;

// What the list tasks use of the scanner that owns them.
class IScanListOwner {
 public:
  virtual ~IScanListOwner() = default;
  // Under the main lock: false when `path` equals the last accepted path (StrCmpIW), else it
  // becomes the last path and the answer is true. Reset when any task ends.
  virtual bool AcceptLastPath(LPCWSTR path) = 0;
  virtual IZynScanner& Tasks() = 0;
  // The service's output object, or null.
  virtual I_RPOutInterface* Output() = 0;
  // The white-list cache cell, or null.
  virtual AVCacheCell* CacheCell() = 0;
  // The record of the current object; touched by the scan-task thread only.
  virtual ScanProgressRecord& CurrentRecord() = 0;
  // Rebuilds the current record from an engine object (split texts: both or none).
  virtual void FillRecord(const BDEngineResult& object, LPCWSTR splitPath,
                          LPCWSTR splitName) = 0;
  // The current record as a file result (command 19), through the callback.
  virtual int SendFileResult() = 0;
  // One batch of cloud answers (command 18), through the callback.
  virtual int SendItemsProcessed(const NetQueryBatchResult& result) = 0;
};

class IScanListTasks {
 public:
  virtual ~IScanListTasks() = default;
  // Command 12 and 14: read the list file, pass on each entry, delete the file. The router host
  // has made sure that `listFile` is the program folder's ToKill.dat.
  virtual void LoadScanList(LPCWSTR listFile) = 0;
  virtual void LoadScanList2(LPCWSTR listFile) = 0;
  // Command 2: keep one cloud-query record; `block` is a whole 1028-byte block whose length word
  // comes from outside (at most one 592-byte query record is taken from it).
  virtual void AddScanItem(LPCWSTR text, const ScanItemBlock& block) = 0;
  // Command 10: the router host has made sure that the name is a plain, terminated file name.
  virtual void LoadPluginsList(const PluginListBlock& block) = 0;
  // Task 3, for every listed file: before the engine's scan (true: no scan), each object the
  // engine reports, and after the file.
  virtual bool BeforeFile(LPCWSTR path) = 0;
  virtual void ListObject(const BDEngineResult& object, int* answer) = 0;
  virtual bool AfterFile(LPCWSTR path) = 0;
  // Task 1002; answers 0.
  virtual int RunPendingDeletes() = 0;
  // Task 1001; answers the task engine's stop flag.
  virtual int CloudCheckResults() = 0;
  // A task command ended: 3 and 1002 empty the threat map, 1001 frees the cloud records.
  virtual void OnTaskFinished(DWORD command) = 0;
  // True while a cloud query is on its way (read by Stop on another thread).
  virtual bool IsCloudQueryRunning() const = 0;
};

// The service's list tasks.
std::unique_ptr<IScanListTasks> CreateScanListTasks(IScanListOwner& owner);
