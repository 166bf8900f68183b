/*
 * Reaches the service through the service manager, with handles that close themselves; state
 * queries and removal both go through OpenZynrp.
 */
#include "InstalledService.h"

namespace zyntest {

namespace {

const wchar_t kServiceName[] = L"Zynrp";
const DWORD kEndWaitMs = 30000;

}  // namespace

ZynServiceHandle OpenZynrp(DWORD access) {
  // The manager's handle closes on return; the service's handle stays valid without it.
  const ZynServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  return ZynServiceHandle(manager ? OpenServiceW(manager.Get(), kServiceName, access) : nullptr);
}

SERVICE_STATUS_PROCESS ZynrpStatus() {
  SERVICE_STATUS_PROCESS status = {};
  DWORD needed = 0;
  if (const ZynServiceHandle service = OpenZynrp(SERVICE_QUERY_STATUS))
    QueryServiceStatusEx(service.Get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof(status),
                         &needed);
  return status;
}

bool ZynrpRuns() { return ZynrpStatus().dwCurrentState == SERVICE_RUNNING; }

void RemoveZynrp() {
  const ZynServiceHandle service = OpenZynrp(SERVICE_ALL_ACCESS);
  if (!service) return;
  // The process id is zero when the service is not running, and then there is nothing to end
  // before the deletion.
  if (const DWORD pid = ZynrpStatus().dwProcessId) {
    const ZynKernelHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
    if (process) {
      TerminateProcess(process.Get(), 1);
      // Termination is only started by the call above, so this waits up to 30 seconds for the
      // process to be gone.
      WaitForSingleObject(process.Get(), kEndWaitMs);
    }
  }
  DeleteService(service.Get());
}

}  // namespace zyntest
