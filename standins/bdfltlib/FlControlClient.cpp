/*
 * Carries one request over the control pipe and brings back the reply. A call connects within the
 * timeout, sends a fixed header and the path as a single message, then reads one fixed-size reply
 * and checks its magic. The timeout covers only the connecting; the write and the read block until
 * they finish.
 */
#include "FlControlProtocol.h"

#include <vector>

#include "ZynHandle.h"

namespace {

ZynKernelHandle ConnectPipe(DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    ZynKernelHandle pipe(CreateFileW(FL_CONTROL_PIPE_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
    if (pipe) return pipe;
    const DWORD error = GetLastError();
    if (error != ERROR_PIPE_BUSY && error != ERROR_FILE_NOT_FOUND) return ZynKernelHandle();
    // Unsigned subtraction stays right when the tick count wraps. Past the check below the
    // remainder is at least 1 (400 ms gone of 1000 leaves 600); a zero would make WaitNamedPipeW
    // use the pipe's default wait.
    const DWORD waited = GetTickCount() - start;
    if (waited >= timeoutMs) return ZynKernelHandle();
    if (error == ERROR_PIPE_BUSY) WaitNamedPipeW(FL_CONTROL_PIPE_NAME, timeoutMs - waited);
    else Sleep(10);
  }
}

}  // namespace

bool FlControlSend(ULONG processId, ULONG flags, const std::wstring& path, FlControlReply& reply,
                   DWORD timeoutMs) {
  if (path.size() > kFlControlMaxPathChars) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  ZynKernelHandle pipe = ConnectPipe(timeoutMs);
  if (!pipe) return false;
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!SetNamedPipeHandleState(pipe.Get(), &mode, nullptr, nullptr)) return false;

  const FlControlRequest head{kFlControlMagic, processId, flags, static_cast<ULONG>(path.size())};
  std::vector<BYTE> message(sizeof head + path.size() * sizeof(WCHAR));
  memcpy(message.data(), &head, sizeof head);
  if (!path.empty()) memcpy(message.data() + sizeof head, path.data(), path.size() * sizeof(WCHAR));
  DWORD done = 0;
  if (!WriteFile(pipe.Get(), message.data(), static_cast<DWORD>(message.size()), &done, nullptr) ||
      done != message.size())
    return false;
  if (!ReadFile(pipe.Get(), &reply, sizeof reply, &done, nullptr)) return false;
  if (done != sizeof reply || reply.magic != kFlControlMagic) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  return true;
}
