/*
 * Forwards the HTTP tasks' calls straight to WinINet and keeps no state. Failures come back as
 * WinINet's own null or FALSE, so a caller reads GetLastError before making another call and
 * closes the handles it opened.
 */
#include "HttpTaskSystem.h"

HINTERNET CHttpTaskSystem::Open(LPCWSTR agent) {
  return InternetOpenW(agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
}

HINTERNET CHttpTaskSystem::OpenUrl(HINTERNET internet, LPCWSTR url, LPCWSTR headers, DWORD headersLength,
                                   DWORD flags) {
  return InternetOpenUrlW(internet, url, headers, headersLength, flags, 0);
}

BOOL CHttpTaskSystem::QueryInfo(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* length) {
  return HttpQueryInfoW(request, infoLevel, buffer, length, nullptr);
}

BOOL CHttpTaskSystem::ReadFile(HINTERNET request, void* buffer, DWORD size, DWORD* read) {
  return InternetReadFile(request, buffer, size, read);
}

BOOL CHttpTaskSystem::CloseHandle(HINTERNET handle) { return InternetCloseHandle(handle); }

IHttpTaskSystem& IHttpTaskSystem::Default() {
  // Built on the first call and shared by later ones.
  static CHttpTaskSystem system;
  return system;
}
