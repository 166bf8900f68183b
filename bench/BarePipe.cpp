/*
 * Measures a named pipe round trip with next to no work behind it. A server thread and the calling
 * thread move in step: for each request the server creates a pipe, answers one message and closes
 * it, while the client connects, writes, reads and closes. Both sides must run the same number of
 * rounds, since the server blocks until a client connects and the final join waits for the server.
 */
#include "BarePipe.h"

#include <windows.h>

#include <cstring>
#include <thread>
#include <vector>

#include "BenchClock.h"
#include "FlControlProtocol.h"

namespace zynbench {

namespace {

const WCHAR kBarePipe[] = L"\\\\.\\pipe\\zyn_bench_bare";

void Serve(int requests) {
  std::vector<BYTE> message(sizeof(FlControlRequest) + kFlControlMaxPathChars * sizeof(WCHAR));
  for (int i = 0; i < requests; ++i) {
    HANDLE pipe = CreateNamedPipeW(kBarePipe, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                                   1, sizeof(FlControlReply), static_cast<DWORD>(message.size()), 0, nullptr);
    ConnectNamedPipe(pipe, nullptr);
    DWORD done = 0;
    ReadFile(pipe, message.data(), static_cast<DWORD>(message.size()), &done, nullptr);
    const FlControlReply reply{kFlControlMagic, kFlAnswered, 1, 0, 1};
    WriteFile(pipe, &reply, sizeof reply, &done, nullptr);
    // Blocks until the client has read the reply; disconnecting earlier would discard unread
    // bytes.
    FlushFileBuffers(pipe);
    DisconnectNamedPipe(pipe);
    CloseHandle(pipe);
  }
}

void Send(const std::wstring& path) {
  HANDLE pipe = INVALID_HANDLE_VALUE;
  // The open fails while no free instance exists, as before the server's first round or between
  // two. WaitNamedPipeW returns at once when the pipe doesn't exist, so the loop retries.
  while ((pipe = CreateFileW(kBarePipe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)) ==
         INVALID_HANDLE_VALUE)
    WaitNamedPipeW(kBarePipe, 1000);
  // A client handle starts in byte-read mode, whatever the pipe's type.
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
  std::vector<BYTE> message(sizeof(FlControlRequest) + path.size() * sizeof(WCHAR));
  const FlControlRequest head{kFlControlMagic, 1, 0, static_cast<ULONG>(path.size())};
  memcpy(message.data(), &head, sizeof head);
  memcpy(message.data() + sizeof head, path.data(), path.size() * sizeof(WCHAR));
  DWORD done = 0;
  FlControlReply reply{};
  WriteFile(pipe, message.data(), static_cast<DWORD>(message.size()), &done, nullptr);
  ReadFile(pipe, &reply, sizeof reply, &done, nullptr);
  CloseHandle(pipe);
}

}  // namespace

double BarePipeSecondsPerRequest(const std::wstring& path, int requests) {
  std::thread server(Serve, requests);
  const double start = zynbench::Seconds();
  for (int i = 0; i < requests; ++i) Send(path);
  const double elapsed = zynbench::Seconds() - start;
  server.join();
  return elapsed / requests;
}

}  // namespace zynbench
