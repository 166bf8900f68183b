// The process shell of the service Zynrp: "/install", the "/safemode" body, the service main
// function and control handler, and the body that runs the coordinator's one-second loop.
#pragma once

#include <windows.h>

// The service record of the process, filled at entry.
struct ServiceRecord {
  WCHAR szDisplayName[256];  // string resource 1
  WCHAR szDescription[256];  // string resource 2
  SERVICE_STATUS_HANDLE hStatus;
  SERVICE_STATUS status;
  volatile LONG bServiceMode;  // cleared only when the dispatcher cannot be started
};

// The process entry: runs what the command line asks for; the process exit code.
int ServiceEntry(LPCWSTR commandLine);

// Exit codes of "/install" (and of a start outside the service manager).
enum InstallExitCode { kInstalledAndRunning = 0, kInstallFailed = 1, kServiceNotRunning = 2 };
// Installs the service, starts it and waits until it runs (at most 30 s).
int InstallAndStart();

// 1 when service "Zynrp" exists with the configuration InstallService gives it.
BOOL IsServiceInstalledCorrectly();
BOOL InstallService();
// The result of the start request (non-zero on success).
BOOL StartInstalledService();
// Waits until service "Zynrp" reports running; 0 when it did not within `timeoutMs`, or stopped.
BOOL WaitUntilServiceRuns(DWORD timeoutMs);

void WINAPI ServiceMain(DWORD argc, LPWSTR* argv);
void WINAPI ServiceCtrlHandler(DWORD control);
// Stores the state and reports the record through the status handle.
void SetServiceState(DWORD state);
// The service body; returns when the service is to end.
void RunService();

// "Global\Zynrp_safemode", created (not owned) so that processes of every user may open it;
// null with the last error set (183 when another body runs).
HANDLE CreateSafeModeMutex();
