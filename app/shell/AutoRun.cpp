/*
 * Switches starting with Windows on or off in two places, the user's Run value and the service's
 * start type. SetAutoRun deals with the Run value first and then calls SetServiceStart, so a user
 * who may not write the service key still gets the Run value changed. Stored data is compared
 * before a write, so equal data is not written again.
 */
#include "AutoRun.h"

#include <shlwapi.h>

#include "ProtectSettings.h"
#include "ZynHandle.h"

namespace {

const DWORD kRunValueBytes = 520;

void SetServiceStart(DWORD start) {
  ZynRegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kServiceKeyPath, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, key.Receive()) !=
      ERROR_SUCCESS)
    return;
  DWORD current = 0, type = 0, size = sizeof current;
  if (RegQueryValueExW(key.Get(), L"Start", nullptr, &type, reinterpret_cast<BYTE*>(&current), &size) ==
          ERROR_SUCCESS &&
      type == REG_DWORD && current == start)
    return;
  RegSetValueExW(key.Get(), L"Start", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&start), sizeof start);
}

}  // namespace

CString GetAutoRunCommand() { return L"\"" + GetModuleFolder() + L"Zynvg.exe\" /autorun"; }

void SetAutoRun(LPCWSTR name, BOOL on) {
  if (on) {
    const CString command = GetAutoRunCommand();
    wchar_t current[kRunValueBytes / sizeof(wchar_t)] = {};
    // One character is held back from the size, so the zeroed buffer stays terminated even when
    // the stored text is not.
    DWORD type = 0, size = sizeof current - sizeof(wchar_t);
    const bool same = SHGetValueW(HKEY_CURRENT_USER, kRunKeyPath, name, &type, current, &size) == ERROR_SUCCESS &&
                      command == current;
    if (!same)
      SHSetValueW(HKEY_CURRENT_USER, kRunKeyPath, name, REG_SZ, static_cast<LPCWSTR>(command),
                  static_cast<DWORD>((command.GetLength() + 1) * sizeof(wchar_t)));
  } else {
    SHDeleteValueW(HKEY_CURRENT_USER, kRunKeyPath, name);
  }
  SetServiceStart(on ? kServiceStartAutomatic : kServiceStartOnDemand);
}
