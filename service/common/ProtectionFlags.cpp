/*
 * Starts with protection off, the scanner untried and no switch-on noted.
 */
#include "ProtectionFlags.h"

volatile LONG g_bProtectionOff = 1;
volatile LONG g_nScannerState = 2;
volatile BYTE g_bUserSwitchedOn = 0;
