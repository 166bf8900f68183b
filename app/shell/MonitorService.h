// Making sure the protection service runs before a scan or before protection is switched on.
#pragma once

#include <afx.h>

#include "MonitorCheck.h"

// Each output may be null.
//   alreadyRunning: the service, or the "/safemode" body, ran before the call;
//   started:        the call started it (or, for a standard user, started Zynrp.exe elevated);
//   ok:             the service itself runs now.
// The service running: (1, 0, 1). The "/safemode" body running: (1, 0, 0). A standard user:
// Zynrp.exe of the program folder runs elevated without waiting, (0, r, r). An administrator:
// the service is started, else installed and started, (0, 1, 1); failing that the "/safemode"
// body, (1, 0, 0) when it now runs, else (0, r, 0) with r the result of starting it.
void EnsureMonitorService(BOOL* alreadyRunning, BOOL* started, BOOL* ok, const CMonitorCheck& check = CMonitorCheck());
