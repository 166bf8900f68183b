/*
 * Builds the driver's paths and registry keys from the program folder and the Windows system
 * folder, and passes debugger output and process starts on to Windows through one shared object.
 */
#include "FilterDriverSystem.h"

#include <ProtectSettings.h>

FilterDriverPaths FilterDriverPaths::Default() {
  WCHAR system[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  FilterDriverPaths paths;
  paths.programFolder = GetModuleFolder();
  // When the buffer is too small, the length is the size needed, MAX_PATH or more, and the folder
  // is left empty.
  paths.systemFolder = length < MAX_PATH ? CString(system) : CString();
  paths.systemDriverFile = paths.systemFolder + L"\\drivers\\bdfsfltr.sys";
  paths.serviceKey = L"SYSTEM\\CurrentControlSet\\Services\\bdfsfltr";
  paths.tdiKey = L"SYSTEM\\CurrentControlSet\\Services\\bdftdif";
  return paths;
}

void CFilterDriverSystem::DebugOutput(LPCWSTR text) { OutputDebugStringW(text); }

BOOL CFilterDriverSystem::StartProcess(LPCWSTR application, LPWSTR commandLine, LPCWSTR folder,
                                       PROCESS_INFORMATION* process) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  // No handles are inherited; after a success the caller has two handles in process to close.
  return CreateProcessW(application, commandLine, nullptr, nullptr, FALSE, 0, nullptr, folder,
                        &startup, process);
}

IFilterDriverSystem& IFilterDriverSystem::Default() {
  static CFilterDriverSystem system;
  return system;
}
