// WinSock's header goes before <windows.h>.
#include <winsock2.h>

#include "FCHttpTask.h"

#include <new>

namespace {

const DWORD kHostNameChars = 256;

bool IsSuccessStatus(DWORD status) { return status >= HTTP_STATUS_OK && status < 300; }

// The URL's host name; false when the URL cannot be cracked or names no host, which would
// otherwise "resolve" (an empty name answers the local machine).
bool CrackHostName(LPCWSTR url, wchar_t (&host)[kHostNameChars]) {
  URL_COMPONENTSW parts = {};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = kHostNameChars;
  return InternetCrackUrlW(url, 0, ICU_DECODE, &parts) && parts.dwHostNameLength > 0;
}

// The host name resolves through WinSock (which the owner has started).
bool HostResolves(const wchar_t* host) {
  char ansi[kHostNameChars * 4];  // room for any ANSI code page
  return WideCharToMultiByte(CP_ACP, 0, host, -1, ansi, sizeof ansi, nullptr, nullptr) > 0 &&
         gethostbyname(ansi) != nullptr;
}

DWORD QueryNumber(IHttpTaskSystem& system, HINTERNET request, DWORD infoLevel) {
  DWORD value = 0;
  DWORD length = sizeof value;
  return system.QueryInfo(request, infoLevel | HTTP_QUERY_FLAG_NUMBER, &value, &length) ? value : 0;
}

void ReadResponseHeader(FCHttpTask* task, HINTERNET request) {
  IHttpTaskSystem& system = *task->m_pSystem;
  task->m_dwStatusCode = QueryNumber(system, request, HTTP_QUERY_STATUS_CODE);
  task->m_dwContentLength = QueryNumber(system, request, HTTP_QUERY_CONTENT_LENGTH);
  SYSTEMTIME time = {};
  DWORD length = sizeof time;
  if (!system.QueryInfo(request, HTTP_QUERY_LAST_MODIFIED | HTTP_QUERY_FLAG_SYSTEMTIME, &time, &length))
    time = SYSTEMTIME{};
  task->m_LastModified = time;
}

// Sends a task message while the task runs; an abandoned task sends nothing, so that a window
// thread waiting for the worker is never waited for in return.
void Report(FCHttpTask* task, UINT message, LPARAM lParam) {
  if (task->IsRunning())
    SendMessageW(task->m_hNotifyWnd, message, reinterpret_cast<WPARAM>(task), lParam);
}

// Hands the body to the window chunk by chunk until it ends, a read fails or the task is
// abandoned.
void ReadBody(FCHttpTask* task, HINTERNET request, FCHttpChunk& chunk) {
  const UINT receive = FCHttpTaskMessages::Get().HTTPTASK_RECEIVE;
  while (task->IsRunning()) {
    DWORD read = 0;
    if (!task->m_pSystem->ReadFile(request, chunk.pData, chunk.nCapacity, &read) || read == 0)
      return;
    chunk.nCount = read;
    Report(task, receive, reinterpret_cast<LPARAM>(&chunk));
  }
}

// The transfer up to the end of the body; the success flag. Each handle is stored before the
// run flag is read again, so that a handle opened while the owner abandons the task is closed
// by one of the two.
BOOL Transfer(FCHttpTask* task, FCHttpChunk& chunk, const wchar_t* host) {
  IHttpTaskSystem& system = *task->m_pSystem;
  const HINTERNET session = system.Open(task->m_strUserAgent);
  task->m_hInternet.exchange(session);
  if (session == nullptr || !task->IsRunning())
    return FALSE;
  const LPCWSTR headers = task->m_strHeaders.IsEmpty() ? nullptr : static_cast<LPCWSTR>(task->m_strHeaders);
  const HINTERNET request = system.OpenUrl(session, task->m_strURL, headers, task->m_strHeaders.GetLength(),
                                             task->m_bReload ? INTERNET_FLAG_RELOAD : 0);
  task->m_hRequest.exchange(request);
  if (request == nullptr || !task->IsRunning())
    return FALSE;
  ReadResponseHeader(task, request);
  Report(task, FCHttpTaskMessages::Get().HTTPTASK_RESPONSE_HEADER, 0);
  if (!IsSuccessStatus(task->m_dwStatusCode))
    return FALSE;
  ReadBody(task, request, chunk);
  if (!task->IsRunning())
    return FALSE;
  if (task->m_dwContentLength == 0)
    return HostResolves(host);
  if (task->m_nReceived == task->m_dwContentLength)
    return TRUE;
  task->m_bHostReachable = HostResolves(host);
  return FALSE;
}

}  // namespace

const FCHttpTaskMessages& FCHttpTaskMessages::Get() {
  static const FCHttpTaskMessages messages = {
      RegisterWindowMessageW(L"HTTPTASK_RESPONSE_HEADER"), RegisterWindowMessageW(L"HTTPTASK_RECEIVE"),
      RegisterWindowMessageW(L"HTTPTASK_FINISH"), RegisterWindowMessageW(L"HTTPTASK_THREAD_WILL_EXIT")};
  return messages;
}

FCHttpTask::FCHttpTask(LPCWSTR url)
    : m_strURL(url),
      m_strUserAgent(kDefaultUserAgent),
      m_nChunkSize(kDefaultChunkSize),
      m_bReload(TRUE),
      m_pSystem(&IHttpTaskSystem::Default()),
      m_hNotifyWnd(nullptr),
      m_dwCreateTick(GetTickCount()),
      m_bRun(1),
      m_hInternet(nullptr),
      m_hRequest(nullptr),
      m_dwStatusCode(0),
      m_dwContentLength(0),
      m_LastModified(),
      m_nReceived(0),
      m_nSpeed(0),
      m_bHostReachable(FALSE),
      m_pSink(nullptr) {}

FCHttpTask::~FCHttpTask() { CloseHandles(); }

void FCHttpTask::CloseHandles() {
  if (const HINTERNET request = m_hRequest.exchange(nullptr))
    m_pSystem->CloseHandle(request);
  if (const HINTERNET session = m_hInternet.exchange(nullptr))
    m_pSystem->CloseHandle(session);
}

void FCHttpTask::SetSink(FCHttpDataSink* sink, BOOL own) {
  if (m_ownedSink.get() == sink)
    m_ownedSink.release();  // the same sink again: only its ownership changes
  m_ownedSink.reset(own ? sink : nullptr);
  m_pSink = sink;
}

DWORD WINAPI HttpTaskThreadProc(LPVOID param) {
  FCHttpTask* task = static_cast<FCHttpTask*>(param);
  const FCHttpTaskMessages& messages = FCHttpTaskMessages::Get();
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[task->m_nChunkSize]);
  FCHttpChunk chunk = {buffer.get(), task->m_nChunkSize, 0, GetTickCount(), 0};
  wchar_t host[kHostNameChars] = {};
  BOOL success = FALSE;
  if (buffer && CrackHostName(task->m_strURL, host))
    success = Transfer(task, chunk, host);
  task->CloseHandles();
  Report(task, messages.HTTPTASK_FINISH, success);
  // Posting never waits: even an abandoned task tells the window to reap it.
  PostMessageW(task->m_hNotifyWnd, messages.HTTPTASK_THREAD_WILL_EXIT, reinterpret_cast<WPARAM>(task), 0);
  return 0;
}
