// The service's process-wide protection flags, read by every on-access step and by the scanner.
#pragma once

#include <windows.h>

// 1 while on-access protection is off or the service is stopping; every on-access step tests it.
extern volatile LONG g_bProtectionOff;
// State of the scan-engine start: 2 not yet tried, 1 retrying, 0 initialised, 3 the engine cache
// is deleted at the next reboot, 4 the scan contexts could not be initialised.
extern volatile LONG g_nScannerState;
// Noted from settings key "47" at each protection start: the user switched protection on. While
// set, no synchronous scans are made.
extern volatile BYTE g_bUserSwitchedOn;
