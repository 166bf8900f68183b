// The scan-task engine as its owner, the service's scanner, drives it: queueing the task
// commands, the custom scan's paths, pause, resume, stop and the skipping of one object.
#pragma once

#include <windows.h>

#include <memory>

class IScanTaskEvents;
struct BDScanResult;

// Task states: 1 no engine instance yet, 2 instance created, 3 idle after a task, 4 a task runs,
// 5 engine unavailable.
enum ScanTaskState : LONG {
  kTaskNoEngine = 1,
  kTaskEngineReady = 2,
  kTaskIdle = 3,
  kTaskRunning = 4,
  kTaskEngineUnavailable = 5,
};

// Task commands without a walk, run through IScanTaskEvents::OnEvent.
constexpr DWORD kTaskCloudCheck = 1001;
constexpr DWORD kTaskPendingDeletes = 1002;
// The list-handling task, and the scan type its objects are reported under.
constexpr DWORD kTaskList = 3;
constexpr int kListScanType = 4;

class IZynScanner {
 public:
  virtual ~IZynScanner() = default;
  // The events holder: who receives the reports, and the scan type they run under.
  virtual void SetEvents(IScanTaskEvents* events, int scanType) = 0;
  // Full (0), quick (1) and custom (2) scans clear the stop flag first; the list task (3) and
  // the events (1001, 1002) leave it.
  virtual void QueueFull() = 0;
  virtual void QueueQuick() = 0;
  virtual void QueueCustom() = 0;
  virtual void QueueList() = 0;
  virtual void QueueEvent(DWORD command, int argument) = 0;
  // Empties the command queue.
  virtual void ClearCommands() = 0;
  // Appends a path to the path queue (custom scan targets, listed files).
  virtual void AddPath(LPCWSTR path) = 0;
  virtual void SetClientPid(DWORD processId) = 0;
  // The process whose user the task acts for; 0 when none was set.
  virtual DWORD GetClientPid() const = 0;
  // Scans a file held open with the task's engine instance, its objects reported to the events as
  // the list task's (scan type 4); false without an engine or when the scan failed.
  virtual bool ScanHandle(HANDLE file, LPCWSTR path, BDScanResult* result) = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual void Stop() = 0;
  virtual LONG GetState() const = 0;
  // Waits while the scan is paused, then answers the stop flag.
  virtual BOOL IsStopRequested() = 0;
  // The engine gives up the object it is scanning, unless stopped, paused or idle.
  virtual void AbortCurrentObject() = 0;
  // Files the current task has handed to the engine so far.
  virtual ULONGLONG GetFileCounter() const = 0;
  // Ends the task thread: the task is told to stop and the engine to give up its object, and
  // the thread gets 2000 ms. False when it still runs (held by an engine call that does not
  // return): the task engine and everything the task reaches must then stay until the process
  // ends.
  virtual bool Shutdown() = 0;
};

// The service's task engine; `scannerState` is the engine-start state g_nScannerState.
std::unique_ptr<IZynScanner> CreateZynScanner(volatile LONG* scannerState);
