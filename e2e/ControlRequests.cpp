/*
 * Reduces a control-pipe exchange to one number, which a polling loop can compare until the
 * service gives the wanted answer.
 */
#include "ControlRequests.h"

#include <FlApi.h>

namespace zyne2e {

FlControlReply Ask(DWORD processId, ULONG flags, const std::wstring& path) {
  FlControlReply reply{kFlControlMagic, kFlBadRequest, 0, 0, 0};
  // Set again, so a failed send reads as kFlBadRequest whatever it left in reply.
  if (!FlControlSend(processId, flags, path, reply)) reply.disposition = kFlBadRequest;
  return reply;
}

LONG Answer(DWORD processId, ULONG flags, const std::wstring& path) {
  const FlControlReply reply = Ask(processId, flags, path);
  // A failed send gives -1 too.
  return reply.disposition == kFlAnswered ? reply.result : -1;
}

bool Eventually(const std::function<bool()>& probe, DWORD timeoutMs) {
  // Counts the sleeps only, not the probe's own time: a timeout of 250 probes at 0, 100, 200 and
  // 300.
  for (DWORD waited = 0;; waited += 100) {
    if (probe()) return true;
    if (waited >= timeoutMs) return false;
    Sleep(100);
  }
}

bool WaitForOnAccessScanner(const std::wstring& cleanFile, DWORD timeoutMs) {
  return Eventually([&] { return Answer(kSomeProcess, kFlRequestForced, cleanFile) == 1; }, timeoutMs);
}

}  // namespace zyne2e
