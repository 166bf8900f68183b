// One read from an overlapped pipe end, as the tests' clients and servers wait for what comes next.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace zyntest {

// Reads what comes next on `pipe` (opened for overlapped I/O) into `buffer`, `event` (a manual-reset
// event) signalling the end, within timeoutMs. True with `read` bytes; a message longer than the
// buffer gives its first part. False when nothing came in time (the read is cancelled) or the pipe
// failed.
bool ReadWithin(HANDLE pipe, HANDLE event, std::vector<uint8_t>& buffer, DWORD timeoutMs, DWORD& read);

}  // namespace zyntest
