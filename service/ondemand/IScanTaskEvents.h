// The interface through which the scan-task engine reports to the scanner that owns it: engine
// objects, state changes, the start and end of every task command, errors, and the steps around
// each file of a walk.
#pragma once

#include <windows.h>

#include <ctime>

#include "IBDScanner.h"

class IScanTaskEvents {
 public:
  virtual ~IScanTaskEvents() = default;
  // Whether the engine's object callback (OnScanObject) is to be installed.
  virtual BOOL WantObjectCallback() = 0;
  // Whether the engine's progress callback (OnEngineProgress) is to be installed.
  virtual BOOL WantProgressCallback() = 0;
  // One object the engine reports; `answer` goes back to the engine (0 no action, 1 leave the
  // object, 2 disinfect); `context` is the scan type held with the events (4: list handling).
  virtual void OnScanObject(BDEngineResult* object, int* answer, int context) = 0;
  virtual void OnEngineProgress(DWORD a, DWORD b, DWORD c, DWORD d, int context) = 0;
  // The task state changed (`engine` is the reporting task engine).
  virtual void OnStateChanged(int previous, int current, const void* engine) = 0;
  // A task command (0, 1, 2, 3, 1001, 1002) starts.
  virtual void OnReset(DWORD command) = 0;
  // The file walk of the task has begun (the system areas are done).
  virtual void OnFileScanBegin() = 0;
  // The pre-count's running total of the task's files.
  virtual void OnSizeCounter(DWORD low, DWORD high, BOOL final) = 0;
  // The task command has ended.
  virtual void OnFinished(DWORD command) = 0;
  // The engine's signature count and signature time, once its instance exists.
  virtual void OnEngineInfo(DWORD signatures, DWORD reserved, time_t signatureTime) = 0;
  // A task command without a walk (1001 cloud check, 1002 pending deletions) is to run now.
  virtual int OnEvent(DWORD command, int argument) = 0;
  // An error code of the task engine (ScanErrorCode: 1, 7, 8).
  virtual void OnError(int code) = 0;
  // Before a file of the walk: true when the file must not be scanned.
  virtual bool BeforeFile(LPCWSTR path) = 0;
  // After a file of the walk (scanned or not).
  virtual bool AfterFile(LPCWSTR path) = 0;
};
