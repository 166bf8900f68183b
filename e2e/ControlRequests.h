// Requests through the filter driver's control pipe to the running service, as the e2e test and
// the bench send them.
#pragma once

#include <windows.h>

#include <FlControlProtocol.h>

#include <functional>
#include <string>

namespace zyne2e {

// Process ids no running process has; requests from them take the rules as anyone's would.
constexpr DWORD kSomeProcess = 0x7FF0;

// The driver's reply to (process id, flags, path); disposition kFlBadRequest when the pipe
// answered nothing.
FlControlReply Ask(DWORD processId, ULONG flags, const std::wstring& path);
// The callback's answer, or -1 when the driver did not call it.
LONG Answer(DWORD processId, ULONG flags, const std::wstring& path);

// Asks `probe` every 100 ms until it holds or timeoutMs passed; whether it held.
bool Eventually(const std::function<bool()>& probe, DWORD timeoutMs);

// Waits until the service's scanner is up: a forced request for the clean file is allowed.
bool WaitForOnAccessScanner(const std::wstring& cleanFile, DWORD timeoutMs = 150000);

}  // namespace zyne2e
