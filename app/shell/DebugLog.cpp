/*
 * Appends time-stamped lines to a log file that is opened and closed again for each line. DebugLog
 * checks for the switch file on every call, so logging can be turned on and off while the program
 * runs; WriteDebugLogLine does the work and can be called without that check.
 */
#include "DebugLog.h"

#include <string>

#include "ProtectSettings.h"
#include "TextConversions.h"
#include "ZynHandle.h"

namespace {

const size_t kMaxLineBytes = 1024;

// The log's path, fixed at the first call of the process, which also deletes the old log.
const CString& LogPath() {
  // The initialiser of a local static runs once, even with several threads calling, so the old log
  // is deleted once and later lines are kept.
  static const CString path = [] {
    wchar_t program[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    CString log = (length > 0 && length < MAX_PATH) ? CString(program) + L".log" : CString();
    if (!log.IsEmpty()) DeleteFileW(log);
    return log;
  }();
  return path;
}

// The bytes of `text` that fit in `room`, never ending inside a double-byte character.
std::string CutToBytes(const std::string& text, size_t room) {
  size_t end = 0;
  while (end < text.size()) {
    // Steps over whole characters: for one single-byte and two double-byte characters the ends are
    // 1, 3 and 5, so a room of 4 keeps 3 bytes.
    const size_t next = end + (IsDBCSLeadByte(static_cast<BYTE>(text[end])) && end + 1 < text.size() ? 2 : 1);
    if (next > room) break;
    end = next;
  }
  return text.substr(0, end);
}

}  // namespace

void DebugLog(LPCWSTR text) {
  if (GetFileAttributesW(GetModuleFolder() + L"debug.start") != INVALID_FILE_ATTRIBUTES) WriteDebugLogLine(text);
}

void WriteDebugLogLine(LPCWSTR text) {
  if (!text) return;
  const CString& path = LogPath();
  if (path.IsEmpty()) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  char prefix[64];
  const int prefixLength = snprintf(prefix, sizeof prefix, "[%lu] %02u:%02u:%02u:%03u ", GetCurrentThreadId(),
                                    now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  std::string line(prefix, prefixLength > 0 ? static_cast<size_t>(prefixLength) : 0);
  // The prefix counts towards the limit; the CR LF comes on top of it.
  line += CutToBytes(ToAnsiString(text), kMaxLineBytes - line.size());
  line += "\r\n";
  // With append access alone, each write goes to the current end of the file.
  const ZynKernelHandle file(CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  DWORD written = 0;
  WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}
