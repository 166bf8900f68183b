// The viewer's start-up pieces that need no window, in the order the application object calls
// them:
//
//   CallCrashReporter(kCrashReportInitialize);
//   AfxEnableControlContainer(); Enable3dControls(); CoInitialize(nullptr);
//   NamedMutexGuard guard(kViewerMutexName, TRUE);
//   if (!guard.Acquire()) {                    // another viewer runs
//     RaiseRunningViewer();
//     return FALSE;
//   }
//   ... the skin, the main dialog run modal ...
//   CallCrashReporter(kCrashReportOnExiting);  // only in the copy that ran the dialog
//   return FALSE;                              // the guard releases the name
#pragma once

#include <windows.h>

#include "ViewerWindow.h"
#include "ZynHandle.h"

extern const char kCrashReportInitialize[];
extern const char kCrashReportOnExiting[];

// Calls the crash reporter's export `name` (no arguments, result ignored): CrashReport.dll of the
// program folder, loaded by its full path and never freed. A missing library or export is
// skipped.
void CallCrashReporter(const char* name);

// Holds a machine-wide name for as long as the object lives, so that a second copy knows the
// first runs.
class NamedMutexGuard {
 public:
  // With `global`, the name goes into the global namespace ("Global\" before it, the name cut to
  // fit 253 characters with its terminator); otherwise it is cut to fit 260.
  NamedMutexGuard(const char* name, BOOL global);
  // Releases and closes the mutex when this guard holds the name.
  ~NamedMutexGuard();
  NamedMutexGuard(const NamedMutexGuard&) = delete;
  NamedMutexGuard& operator=(const NamedMutexGuard&) = delete;

  // Creates the mutex; false when another instance holds the name (it exists already, or exists
  // in another session and may not be opened here). A mutex that cannot be created at all gives
  // true: the program then runs without the guard.
  bool Acquire();
  const char* Name() const { return m_szName; }

 private:
  ZynKernelHandle m_hMutex;  // none unless this guard holds the name
  DWORD m_dwLastError = 0;
  char m_szName[MAX_PATH] = {};
};
