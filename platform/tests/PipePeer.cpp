// The second process of the named-pipe test: connects to the pipe named on its command line,
// reads one message and answers "回复:" followed by it. Exit code 0 when all of that worked.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  if (!WaitNamedPipeW(argv[1], 30000)) return 3;
  HANDLE pipe = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return 4;
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);

  wchar_t message[256];
  DWORD bytes = 0;
  int result = 5;
  if (ReadFile(pipe, message, sizeof(message), &bytes, nullptr) && bytes % sizeof(wchar_t) == 0) {
    std::wstring reply = L"回复:" + std::wstring(message, bytes / sizeof(wchar_t));
    DWORD written = 0;
    DWORD size = static_cast<DWORD>(reply.size() * sizeof(wchar_t));
    result = WriteFile(pipe, reply.data(), size, &written, nullptr) && written == size ? 0 : 6;
    FlushFileBuffers(pipe);
  }
  CloseHandle(pipe);
  return result;
}
