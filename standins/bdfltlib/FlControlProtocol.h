// The driver's control pipe: a requester (an administrator) hands the driver a file access to
// report, as if the process had opened the file, and reads the scan callback's answer.
//
// The pipe is in message mode; each message is one request, answered by one reply. It exists
// while the scanner runs, and only administrators and the system may open it.
#pragma once

#include <windows.h>

#include <string>

#define FL_CONTROL_PIPE_NAME L"\\\\.\\pipe\\bdfsfltr_control"

enum : ULONG {
  kFlControlMagic = 0x4C464442,  // "BDFL"
  kFlControlMaxPathChars = 32767,
};

// A request: this header, then pathChars UTF-16 code units (no NUL).
struct FlControlRequest {
  ULONG magic;
  ULONG processId;
  ULONG flags;
  ULONG pathChars;
};

enum FlControlDisposition : ULONG {
  kFlAnswered = 0,      // the callback ran; result and threadIndex hold its answer
  kFlBypassed = 1,      // the process is a bypassed one: not reported
  kFlExcluded = 2,      // the file lies in an excluded folder: not reported
  kFlNotRunning = 3,    // the scanner stopped before the request was served
  kFlBadRequest = 4,    // the message was not a well-formed request
};

struct FlControlReply {
  ULONG magic;
  ULONG disposition;  // FlControlDisposition
  LONG result;        // the callback's answer
  ULONG threadIndex;  // the scanner thread that called it
  ULONG fileOpened;   // the callback got an open handle (1) or none (0)
};

// Sends one request over a connection of its own, waiting up to timeoutMs for a free pipe
// instance, and then for the answer (which comes once the callback returned). False (last error
// set) when the pipe could not be reached or answered nothing valid.
bool FlControlSend(ULONG processId, ULONG flags, const std::wstring& path, FlControlReply& reply,
                   DWORD timeoutMs = 10000);
