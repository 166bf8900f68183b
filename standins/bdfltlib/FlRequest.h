// One file access to report to the scan callback, and what became of it.
#pragma once

#include <windows.h>

#include <string>

#include "FlControlProtocol.h"

struct FlOutcome {
  FlControlDisposition disposition = kFlNotRunning;
  LONG result = 0;
  ULONG threadIndex = 0;
  bool fileOpened = false;
};

struct FlRequest {
  ULONG processId = 0;
  ULONG flags = 0;
  std::wstring path;
  // Watch mode skips a file that is gone (or is no file) by the time a thread takes it; a
  // requester on the control pipe always gets the callback's answer, without a handle then.
  bool reportUnopened = false;
};
