// The service "Zynrp" as the test prefix's service manager holds it: tests that install the
// real service (or a dummy under its name) find it, read its state and remove it again, since
// an automatic service would start with every new Wine session.
#pragma once

#include <windows.h>

#include "ZynHandle.h"

namespace zyntest {

// Service "Zynrp" opened with `access`; empty when it is not installed.
ZynServiceHandle OpenZynrp(DWORD access);
// Its state and process id; all zero when it is not installed.
SERVICE_STATUS_PROCESS ZynrpStatus();
bool ZynrpRuns();
// Ends the service's process when it runs and deletes the service.
void RemoveZynrp();

}  // namespace zyntest
