/*
 * Passes each step of a request to the matching wide-character WinINet function and adds no state
 * or error handling, so a failure comes back as WinINet's own null or FALSE with the reason left
 * in GetLastError.
 */
#include "FCHttpInternet.h"

HINTERNET FCHttpInternet::Open(LPCWSTR agent) {
  return InternetOpenW(agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
}

HINTERNET FCHttpInternet::OpenUrl(HINTERNET internet, LPCWSTR url, LPCWSTR headers, DWORD headersLength,
                                  DWORD flags) {
  return InternetOpenUrlW(internet, url, headers, headersLength, flags, 0);
}

BOOL FCHttpInternet::QueryInfo(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* length) {
  return HttpQueryInfoW(request, infoLevel, buffer, length, nullptr);
}

BOOL FCHttpInternet::ReadFile(HINTERNET request, void* buffer, DWORD size, DWORD* read) {
  return InternetReadFile(request, buffer, size, read);
}

BOOL FCHttpInternet::CloseHandle(HINTERNET handle) { return InternetCloseHandle(handle); }

FCHttpInternet& FCHttpInternet::Default() {
  // Built on the first call and shared by later callers.
  static FCHttpInternet internet;
  return internet;
}
