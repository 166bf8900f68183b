#pragma once
// One HTTP GET request run on a worker thread of its own (HttpTaskThreadProc), which reports
// every step to the notify window with four registered messages and waits at each until the
// window has handled it (SendMessageW), so that the window's thread reads the task's fields and
// the chunk in hand safely.
#include <afx.h>
#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <memory>

#include "HttpTaskSystem.h"
#include "ZynHandle.h"

// Receives every chunk of a task's body, on the notify window's thread.
class FCHttpDataSink {
 public:
  virtual ~FCHttpDataSink() = default;
  virtual void Write(const BYTE* data, DWORD count) = 0;
};

// The task messages, registered on first use. For all four wParam is the FCHttpTask.
struct FCHttpTaskMessages {
  UINT HTTPTASK_RESPONSE_HEADER;   // lParam 0: status, length and last-modified time are in the task
  UINT HTTPTASK_RECEIVE;           // lParam: the FCHttpChunk in hand
  UINT HTTPTASK_FINISH;            // lParam: the success flag
  UINT HTTPTASK_THREAD_WILL_EXIT;  // posted, lParam 0: the worker is about to end
  static const FCHttpTaskMessages& Get();
};

// The chunk that travels with HTTPTASK_RECEIVE. It lives on the worker's stack; the window
// updates the speed measurement in it.
struct FCHttpChunk {
  BYTE* pData;          // the chunk buffer
  DWORD nCapacity;      // its size in bytes
  DWORD nCount;         // bytes in this chunk
  DWORD dwLastTick;     // tick of the last speed measurement (the worker's start at first)
  DWORD nLastReceived;  // bytes received at the last measurement
};

class FCHttpTask {
 public:
  static constexpr LPCWSTR kDefaultUserAgent = L"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)";
  static constexpr DWORD kDefaultChunkSize = 8192;

  explicit FCHttpTask(LPCWSTR url);
  ~FCHttpTask();
  FCHttpTask(const FCHttpTask&) = delete;
  FCHttpTask& operator=(const FCHttpTask&) = delete;

  // Set by the owner before the worker starts.
  CString m_strURL;
  CString m_strUserAgent;
  CString m_strHeaders;     // extra request headers, "Name: value\r\n" each; empty: none
  DWORD m_nChunkSize;       // read size of the body's chunks
  BOOL m_bReload;           // bypass the cache (INTERNET_FLAG_RELOAD)
  IHttpTaskSystem* m_pSystem;

  // Set by the manager that starts the worker.
  ZynKernelHandle m_thread;
  HWND m_hNotifyWnd;
  const DWORD m_dwCreateTick;

  // Cleared to abandon the task: the worker sends nothing more and ends soon after.
  std::atomic<LONG> m_bRun;
  // Stored by the worker, closed by whichever thread exchanges them first (CloseHandles).
  std::atomic<HINTERNET> m_hInternet;
  std::atomic<HINTERNET> m_hRequest;

  // Written by the worker before HTTPTASK_RESPONSE_HEADER.
  DWORD m_dwStatusCode;
  DWORD m_dwContentLength;  // 0 when the server sent none
  SYSTEMTIME m_LastModified;
  // Written by the window's thread at each HTTPTASK_RECEIVE.
  DWORD m_nReceived;
  DWORD m_nSpeed;           // bytes per second, measured every 2000 ms
  // Written by the worker before HTTPTASK_FINISH: a body of announced length ended short while
  // the host name still resolves.
  BOOL m_bHostReachable;

  BOOL IsRunning() const { return m_bRun.load() != 0; }
  // Closes the request handle, then the internet handle; each is closed once, by whichever
  // thread takes it first.
  void CloseHandles();
  // The sink receives every chunk; an owned sink is deleted with the task.
  void SetSink(FCHttpDataSink* sink, BOOL own);
  FCHttpDataSink* GetSink() const { return m_pSink; }

 private:
  FCHttpDataSink* m_pSink;
  std::unique_ptr<FCHttpDataSink> m_ownedSink;
};

// The worker (a CreateThread start routine; the parameter is the task).
DWORD WINAPI HttpTaskThreadProc(LPVOID task);
