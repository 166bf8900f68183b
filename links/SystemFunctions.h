// Small system functions the programs share: file version, system version, online test,
// registry-item display texts, the window-message filter, the machine id and the Plugins folder.
#pragma once

#include <afx.h>

// "%d.%d.%d.%d" of the file's fixed version; 0 and `version` untouched when the file has no
// version resource, one larger than 16,383 bytes, or it cannot be read.
BOOL GetFileVersionString(LPCWSTR path, CString& version);

// True on an NT platform with a major version above 5.
bool IsVistaOrLater();

// 1 when the system reports a modem, LAN or proxy connection.
BOOL IsInternetConnected();

// Turns the engine's text of a registry item into a short and a full display text; 0 for no
// item text.
BOOL CleanRegistryItemText(LPCWSTR item, CString& shortText, CString& fullText);

// Lets (add) or stops (remove) lower-privileged processes sending `messages`; 0 for no list or
// where the system has no message filter.
BOOL AllowWindowMessages(const UINT* messages, UINT count, BOOL add);

// The machine id of Zynverify.dll in the program folder; 32 "0" characters when the library,
// its export or the call fails. Always 1.
BOOL GetMachineId(CString& id);

// Program folder + "Plugins" (no trailing backslash).
CString GetPluginsFolder();
