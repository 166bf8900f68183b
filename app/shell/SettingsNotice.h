// Telling the service and the program's windows that the settings changed.
#pragma once

// Flag 0: saves the settings and, while the main window's OnAccess link exists, sends "SO" with
// the protection setting and the next sequence number. Every flag: posts the settings broadcast
// (0x8202) with the flag to the registered windows, so flag 1 only refreshes them.
void SendSettingsNotice(int flag);
