// Starting with Windows: the user's Run value that starts the main program with "/autorun", and
// the protection service's start type (automatic while the program starts with Windows, on
// demand otherwise), which only an administrator may change.
#pragma once

#include <afx.h>

constexpr LPCWSTR kRunKeyPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr LPCWSTR kServiceKeyPath = L"SYSTEM\\CurrentControlSet\\Services\\Zynrp";
constexpr DWORD kServiceStartAutomatic = 2;
constexpr DWORD kServiceStartOnDemand = 3;

// The Run data: "\"<program folder>Zynvg.exe\" /autorun".
CString GetAutoRunCommand();

// On: writes the Run value `name` under HKEY_CURRENT_USER unless it already holds the command,
// and sets the service's "Start" to 2. Off: deletes the value and sets "Start" to 3. The
// service key is left alone when it cannot be opened for writing (a standard user).
void SetAutoRun(LPCWSTR name, BOOL on);
