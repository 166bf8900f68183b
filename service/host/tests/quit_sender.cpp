// Sends "SQ" over the quit pipes as the main program does; staged under the main program's
// name, since the service takes the message only from the suite's own programs.
//   quit_sender VALUE [PID]   until process PID ends (at most 30 s; the message is sent again
//                             every 3 s, in case another reader took it), or once for 3 s
//                             without one; exit code 0 when the process ended
#include <OnAccessCommunication.h>
#include <windows.h>

#include <cstdlib>
#include <cwchar>

namespace {

constexpr DWORD kRoundMs = 3000;
constexpr int kRounds = 10;

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const int value = _wtoi(argv[1]);
  HANDLE target = argc > 2 ? OpenProcess(SYNCHRONIZE, FALSE, wcstoul(argv[2], nullptr, 10)) : nullptr;
  if (target == nullptr) {
    CQuitChannelPair quit;
    quit.SendQuit(value);
    Sleep(kRoundMs);
    return argc > 2 ? 1 : 0;
  }
  DWORD wait = WAIT_TIMEOUT;
  for (int round = 0; round < kRounds && wait == WAIT_TIMEOUT; ++round) {
    CQuitChannelPair quit;
    quit.SendQuit(value);
    wait = WaitForSingleObject(target, kRoundMs);
  }
  CloseHandle(target);
  return wait == WAIT_OBJECT_0 ? 0 : 1;
}
