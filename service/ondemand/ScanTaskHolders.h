// The small lock-guarded holders of the scan-task engine: the queue of task commands, the events
// holder, and the engine-callback lock with the two engine callbacks it guards.
#pragma once

#include <afxmt.h>
#include <windows.h>

#include <deque>

#include "IBDScanner.h"

class IScanTaskEvents;

struct ScanCommand {
  DWORD command;
  int argument;
};

class ScanCommandQueue {
 public:
  void Push(DWORD command, int argument);
  // Takes the oldest pair; false when the queue is empty.
  bool Pop(ScanCommand& out);
  void Clear();

 private:
  CCriticalSection m_lock;
  std::deque<ScanCommand> m_commands;
};

// The events the task engine reports to, and the scan type of the scan that runs.
class ScanEventsHolder {
 public:
  void Set(IScanTaskEvents* events, int type);
  IScanTaskEvents* GetEvents();
  int GetType();

 private:
  CCriticalSection m_lock;
  IScanTaskEvents* m_events = nullptr;
  int m_type = 0;
};

// What the engine callbacks receive as their user data: the context value handed on with every
// object (the scan type during the file walk) and the events to call.
struct EngineContextPair {
  int context;
  IScanTaskEvents* events;
};

// The process's engine-callback lock: held during each engine callback and while a task installs
// the events the callbacks call.
CCriticalSection& EngineCallbackLock();

void EngineObjectCallback(BDEngineResult* object, int* answer, void* pair);
void EngineProgressCallback(int kind, int number, CString* text, int* answer, void* pair);
