// Two real processes under Wine talk over a message-mode named pipe.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "ZynHandle.h"

namespace {

// Runs the server end in the test process and starts zyn_pipe_peer.exe as the client: connect,
// send one message, read the reply, then check the exit code. One event serves the connect, the
// write and the read in turn, so these operations must not overlap in time.
TEST(PipeTwoProcessTest, PeerProcessAnswersOverANamedPipe) {
  wchar_t name[128];
  // The process id keeps the pipe names of two test runs at the same time apart.
  swprintf(name, 128, L"\\\\.\\pipe\\zyn_platform_test_%lu", GetCurrentProcessId());
  // Overlapped mode lets ConnectNamedPipe return before a client exists; a blocking connect would
  // keep this thread from getting as far as starting the peer.
  ZynKernelHandle pipe(CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                        PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 4096,
                                        4096, 0, nullptr));
  ASSERT_TRUE(pipe);
  ZynKernelHandle connected(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  OVERLAPPED overlapped = {};
  overlapped.hEvent = connected.Get();
  BOOL immediately = ConnectNamedPipe(pipe.Get(), &overlapped);
  DWORD connectError = GetLastError();
  ASSERT_TRUE(!immediately && (connectError == ERROR_IO_PENDING || connectError == ERROR_PIPE_CONNECTED));

  std::wstring commandLine = L"zyn_pipe_peer.exe " + std::wstring(name);
  STARTUPINFOW startup = {sizeof(startup)};
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // literal.
  ASSERT_TRUE(CreateProcessW(L"zyn_pipe_peer.exe", &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &process));
  ZynKernelHandle processHandle(process.hProcess), threadHandle(process.hThread);

  // A peer that dies before connecting must not hang the test.
  if (connectError == ERROR_IO_PENDING) {
    HANDLE waits[] = {connected.Get(), process.hProcess};
    ASSERT_EQ(WaitForMultipleObjects(2, waits, FALSE, 60000), WAIT_OBJECT_0) << "the peer did not connect";
  }
  ULONG clientPid = 0;
  ASSERT_TRUE(GetNamedPipeClientProcessId(pipe.Get(), &clientPid));
  EXPECT_EQ(clientPid, process.dwProcessId);

  const std::wstring message = L"扫描开始 C:\\测试";
  OVERLAPPED io = {};
  io.hEvent = connected.Get();
  ResetEvent(connected.Get());
  DWORD bytes = 0;
  if (!WriteFile(pipe.Get(), message.data(), static_cast<DWORD>(message.size() * sizeof(wchar_t)), nullptr, &io)) {
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  }
  ASSERT_TRUE(GetOverlappedResult(pipe.Get(), &io, &bytes, TRUE));

  wchar_t reply[256] = {};
  ResetEvent(connected.Get());
  if (!ReadFile(pipe.Get(), reply, sizeof(reply) - sizeof(wchar_t), nullptr, &io)) {
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    HANDLE waits[] = {connected.Get(), process.hProcess};
    DWORD which = WaitForMultipleObjects(2, waits, FALSE, 60000);
    // The peer may already have exited when this wait returns, so its exit is accepted here;
    // GetOverlappedResult then shows whether the read succeeded.
    ASSERT_TRUE(which == WAIT_OBJECT_0 || which == WAIT_OBJECT_0 + 1);
  }
  ASSERT_TRUE(GetOverlappedResult(pipe.Get(), &io, &bytes, TRUE));
  EXPECT_EQ(std::wstring(reply, bytes / sizeof(wchar_t)), L"回复:" + message);

  ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  // Starts at 1 so that a failed query cannot pass for the peer's success code 0.
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 0u);
}

}  // namespace
