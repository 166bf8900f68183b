// Exports of antirk.dll (cdecl, undecorated names).
#pragma once

enum AntiRkKillResult {
  ANTIRK_NOTHING_DONE = 0,     // the file is where it was (last error says why)
  ANTIRK_DELETED = 1,          // the file is gone
  ANTIRK_DELETE_AT_REBOOT = 2  // the file is held open; it goes at the next reboot
};

extern "C" {
// Arms the library (enable non-zero) so that KillFile may remove files; answers 1.
int LoadFileKillDriver(int enable, int reserved);
// Disarms the library; answers 1.
int UnLoadMyDriver();
// Removes the file at the ANSI path; answers an AntiRkKillResult.
int KillFile(const char* path, int reserved1, int reserved2);
}
