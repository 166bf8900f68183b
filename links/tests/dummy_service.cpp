// A service for the tests of the service check: it reports itself running ("run"), or leaves
// its start pending ("pending") until the test sets the event ZynLinksTestServiceRelease; then it
// runs until the service manager stops it.
#include <windows.h>

#include <cwchar>

namespace {

SERVICE_STATUS_HANDLE g_status = nullptr;
HANDLE g_stop = nullptr;
DWORD g_reported = SERVICE_RUNNING;

void Report(DWORD state) {
  SERVICE_STATUS status = {};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  status.dwWaitHint = state == SERVICE_START_PENDING ? 600000 : 0;
  SetServiceStatus(g_status, &status);
}

DWORD WINAPI Control(DWORD control, DWORD, void*, void*) {
  if (control == SERVICE_CONTROL_STOP)
    SetEvent(g_stop);
  return NO_ERROR;
}

void WINAPI ServiceMain(DWORD argc, LPWSTR* argv) {
  g_status = RegisterServiceCtrlHandlerExW(L"", Control, nullptr);
  Report(g_reported);
  if (g_reported == SERVICE_START_PENDING) {
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, L"ZynLinksTestServiceRelease");
    WaitForSingleObject(release, INFINITE);
    CloseHandle(release);
    Report(SERVICE_RUNNING);
  }
  WaitForSingleObject(g_stop, INFINITE);
  Report(SERVICE_STOPPED);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc > 1 && wcscmp(argv[1], L"pending") == 0)
    g_reported = SERVICE_START_PENDING;
  g_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  WCHAR name[] = L"";
  SERVICE_TABLE_ENTRYW table[] = {{name, ServiceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherW(table) ? 0 : 1;
}
