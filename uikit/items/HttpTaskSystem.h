#pragma once
// The WinINet calls of the HTTP tasks. Tests replace some where WinINet under test behaves
// unlike Windows (a blocking read that a closed handle does not cut short).
#include <windows.h>
#include <wininet.h>

class IHttpTaskSystem {
 public:
  virtual ~IHttpTaskSystem() = default;

  // InternetOpenW with the User-Agent, the preconfigured proxy settings and no flags.
  virtual HINTERNET Open(LPCWSTR agent) = 0;
  // InternetOpenUrlW with the extra request headers (length in characters) and the flags.
  virtual HINTERNET OpenUrl(HINTERNET internet, LPCWSTR url, LPCWSTR headers, DWORD headersLength,
                            DWORD flags) = 0;
  // HttpQueryInfoW into `buffer` of `*length` bytes.
  virtual BOOL QueryInfo(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* length) = 0;
  // InternetReadFile: blocks until the buffer is full or the body ends.
  virtual BOOL ReadFile(HINTERNET request, void* buffer, DWORD size, DWORD* read) = 0;
  // InternetCloseHandle. On Windows it cuts short a read that blocks on another thread.
  virtual BOOL CloseHandle(HINTERNET handle) = 0;

  // The running system (CHttpTaskSystem).
  static IHttpTaskSystem& Default();
};

class CHttpTaskSystem : public IHttpTaskSystem {
 public:
  HINTERNET Open(LPCWSTR agent) override;
  HINTERNET OpenUrl(HINTERNET internet, LPCWSTR url, LPCWSTR headers, DWORD headersLength, DWORD flags) override;
  BOOL QueryInfo(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* length) override;
  BOOL ReadFile(HINTERNET request, void* buffer, DWORD size, DWORD* read) override;
  BOOL CloseHandle(HINTERNET handle) override;
};
