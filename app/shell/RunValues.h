// What the main program keeps for its whole run and never saves: its settings record, the
// sequence of its "SO" messages, the "/autorun" start, the exit in progress, the service's last
// known process id and the OnAccess link of the main window.
#pragma once

#include <afx.h>

#include "OnAccessCommunication.h"
#include "ProtectSettings.h"

class CZynvgRunValues {
 public:
  // The one record of the process.
  static CZynvgRunValues& Get();

  // Loaded from setting.ini when the record is made.
  CProtectSettings m_settings;
  // Each "SO" carries the next number; an "SS" counts only when it echoes the current one.
  ULONGLONG m_soSequence = 0;
  BOOL m_bAutorun = FALSE;
  BOOL m_bExiting = FALSE;
  DWORD m_servicePid = 0;
  // The main window's OnAccess client while the window exists (it sets and clears it).
  COnAccessCommunication* m_pOnAccess = nullptr;

  ULONGLONG NextSOSequence() { return ++m_soSequence; }

 private:
  CZynvgRunValues();
};

// The main program's settings record.
inline CProtectSettings& GetAppSettings() { return CZynvgRunValues::Get().m_settings; }
