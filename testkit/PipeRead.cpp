/*
 * Starts an overlapped read and waits on its event, so that a silent peer costs the caller no more
 * than the timeout.
 */
#include "PipeRead.h"

namespace zyntest {

bool ReadWithin(HANDLE pipe, HANDLE event, std::vector<uint8_t>& buffer, DWORD timeoutMs, DWORD& read) {
  OVERLAPPED overlapped = {};
  overlapped.hEvent = event;
  ResetEvent(event);
  read = 0;
  if (!ReadFile(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr, &overlapped) &&
      GetLastError() != ERROR_IO_PENDING && GetLastError() != ERROR_MORE_DATA)
    return false;
  if (WaitForSingleObject(event, timeoutMs) != WAIT_OBJECT_0) {
    CancelIo(pipe);
    // The cancelled read may still write to the buffer and to the local OVERLAPPED, so the
    // function waits for its end before it returns.
    GetOverlappedResult(pipe, &overlapped, &read, TRUE);
    return false;
  }
  return GetOverlappedResult(pipe, &overlapped, &read, FALSE) || GetLastError() == ERROR_MORE_DATA;
}

}  // namespace zyntest
