#pragma once
// The WinINet calls of the HTTP tasks. The default object calls WinINet; a test replaces it
// where WinINet under test behaves unlike Windows (a blocking read that a closed handle does
// not cut short).
#include <windows.h>
#include <wininet.h>

class FCHttpInternet {
 public:
  virtual ~FCHttpInternet() = default;

  // InternetOpenW with the User-Agent, the preconfigured proxy settings and no flags.
  virtual HINTERNET Open(LPCWSTR agent);
  // InternetOpenUrlW with the extra request headers (length in characters) and the flags.
  virtual HINTERNET OpenUrl(HINTERNET internet, LPCWSTR url, LPCWSTR headers, DWORD headersLength,
                            DWORD flags);
  // HttpQueryInfoW into `buffer` of `*length` bytes.
  virtual BOOL QueryInfo(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* length);
  // InternetReadFile; blocks until the buffer is full or the body ends.
  virtual BOOL ReadFile(HINTERNET request, void* buffer, DWORD size, DWORD* read);
  // InternetCloseHandle. On Windows it cuts short a read that blocks on another thread.
  virtual BOOL CloseHandle(HINTERNET handle);

  static FCHttpInternet& Default();
};
