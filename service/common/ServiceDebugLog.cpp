/*
 * Formats each message as one line, opens the log file on first use and flushes every line under a
 * lock, so lines from several threads do not mix. WriteServiceDebugLog feeds the one log that the
 * whole process shares.
 */
#include "ServiceDebugLog.h"

#include <cwchar>

CServiceDebugLog::CServiceDebugLog(const CString& path) : m_path(path) {}

CString CServiceDebugLog::FormatLine(DWORD threadId, const SYSTEMTIME& time, const wchar_t* text) {
  wchar_t line[kLineChars + 1];
  const int length =
      _snwprintf(line, kLineChars, L"[%d] %02u:%02u:%02u:%03u - %s\r\n", static_cast<int>(threadId),
                 time.wHour, time.wMinute, time.wSecond, time.wMilliseconds, text);
  // _snwprintf returns a negative count when the text is cut and adds no terminator when the
  // buffer is exactly full; the extra element of `line` is for that terminator.
  line[length < 0 || length > kLineChars ? kLineChars : length] = L'\0';
  return CString(line);
}

void CServiceDebugLog::Write(const wchar_t* text) {
  // Building the string can throw when memory runs out, and a failed log line must not disturb the
  // caller.
  try {
    SYSTEMTIME now;
    GetLocalTime(&now);
    CSingleLock lock(&m_lock, TRUE);
    // A failed open is tried again at the next call.
    if (!m_file.IsValid())
      m_file.Reset(CreateFileW(m_path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!m_file.IsValid()) return;
    const CString line = FormatLine(GetCurrentThreadId(), now, text != nullptr ? text : L"");
    DWORD written = 0;
    WriteFile(m_file.Get(), static_cast<LPCWSTR>(line),
              static_cast<DWORD>(line.GetLength() * sizeof(wchar_t)), &written, nullptr);
    FlushFileBuffers(m_file.Get());
  } catch (...) {
  }
}

void WriteServiceDebugLog(const wchar_t* text) {
  static CServiceDebugLog log([] {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return CString(path, static_cast<int>(length)) + L".log";
  }());
  log.Write(text);
}
