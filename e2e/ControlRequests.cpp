#include "ControlRequests.h"

#include <FlApi.h>

namespace zyne2e {

FlControlReply Ask(DWORD processId, ULONG flags, const std::wstring& path) {
  FlControlReply reply{kFlControlMagic, kFlBadRequest, 0, 0, 0};
  if (!FlControlSend(processId, flags, path, reply)) reply.disposition = kFlBadRequest;
  return reply;
}

LONG Answer(DWORD processId, ULONG flags, const std::wstring& path) {
  const FlControlReply reply = Ask(processId, flags, path);
  return reply.disposition == kFlAnswered ? reply.result : -1;
}

bool Eventually(const std::function<bool()>& probe, DWORD timeoutMs) {
  for (DWORD waited = 0;; waited += 100) {
    if (probe()) return true;
    if (waited >= timeoutMs) return false;
    Sleep(100);
  }
}

bool WaitForOnAccessScanner(const std::wstring& cleanFile, DWORD timeoutMs) {
  return Eventually([&] { return Answer(kSomeProcess, kFlRequestForced, cleanFile) == 1; }, timeoutMs);
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

}  // namespace zyne2e
