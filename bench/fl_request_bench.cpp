// Requests through the filter driver's control pipe (BDFLTLIB.DLL: queue, scanner thread, file
// open, callback answering at once) against the same messages over a bare named pipe whose server
// answers at once, in one run. Prints both in microseconds per request and, last,
// "ratio: X" = bare pipe time / driver time (1 would mean the driver adds nothing).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "FlApi.h"
#include "FlControlProtocol.h"

namespace {

const WCHAR kServiceKey[] = L"SYSTEM\\CurrentControlSet\\Services\\bdfsfltr";
const WCHAR kBarePipe[] = L"\\\\.\\pipe\\fl_bench_bare";
constexpr int kRequests = 500;
constexpr int kRounds = 5;

double Seconds() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LONG WINAPI Allow(ULONG, ULONG, const WCHAR*, HANDLE*, ULONG_PTR, ULONG_PTR, ULONG_PTR, ULONG_PTR,
                  ULONG) {
  return 1;
}

// The reference: one pipe instance at a time, answering each message with a reply at once.
void ServeBare(int requests) {
  std::vector<BYTE> message(sizeof(FlControlRequest) + kFlControlMaxPathChars * sizeof(WCHAR));
  for (int i = 0; i < requests; ++i) {
    HANDLE pipe = CreateNamedPipeW(kBarePipe, PIPE_ACCESS_DUPLEX,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
                                   sizeof(FlControlReply), static_cast<DWORD>(message.size()), 0,
                                   nullptr);
    ConnectNamedPipe(pipe, nullptr);
    DWORD done = 0;
    ReadFile(pipe, message.data(), static_cast<DWORD>(message.size()), &done, nullptr);
    const FlControlReply reply{kFlControlMagic, kFlAnswered, 1, 0, 1};
    WriteFile(pipe, &reply, sizeof reply, &done, nullptr);
    FlushFileBuffers(pipe);
    DisconnectNamedPipe(pipe);
    CloseHandle(pipe);
  }
}

bool SendBare(const std::wstring& path) {
  HANDLE pipe = INVALID_HANDLE_VALUE;
  while ((pipe = CreateFileW(kBarePipe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                             nullptr)) == INVALID_HANDLE_VALUE)
    WaitNamedPipeW(kBarePipe, 1000);
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
  std::vector<BYTE> message(sizeof(FlControlRequest) + path.size() * sizeof(WCHAR));
  const FlControlRequest head{kFlControlMagic, 1, 0, static_cast<ULONG>(path.size())};
  memcpy(message.data(), &head, sizeof head);
  memcpy(message.data() + sizeof head, path.data(), path.size() * sizeof(WCHAR));
  DWORD done = 0;
  FlControlReply reply{};
  const bool ok = WriteFile(pipe, message.data(), static_cast<DWORD>(message.size()), &done, nullptr) &&
                  ReadFile(pipe, &reply, sizeof reply, &done, nullptr);
  CloseHandle(pipe);
  return ok;
}

double TimeBare(const std::wstring& path) {
  std::thread server(ServeBare, kRequests);
  const double start = Seconds();
  for (int i = 0; i < kRequests; ++i) SendBare(path);
  const double elapsed = Seconds() - start;
  server.join();
  return elapsed / kRequests;
}

double TimeDriver(const std::wstring& path) {
  FlControlReply reply{};
  const double start = Seconds();
  for (int i = 0; i < kRequests; ++i) FlControlSend(1, 0, path, reply);
  return (Seconds() - start) / kRequests;
}

}  // namespace

int main() {
  WCHAR self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // A file outside the program folder, which the driver would not report.
  WCHAR temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring file = std::wstring(temp) + L"fl_bench_request.txt";
  HANDLE created = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(created);
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, kServiceKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueExW(key, L"ImagePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(self),
                 static_cast<DWORD>((wcslen(self) + 1) * sizeof(WCHAR)));
  RegCloseKey(key);

  BYTE loaded = 0;
  FlSetOpt(kFlCallbackScanFile, 0, reinterpret_cast<ULONG_PTR>(&Allow));
  if (FlStartDriver(0, &loaded) != FL_SUCCESS || FlStartScanner2(1, 20, 1, 1, 23, 0, 0) != FL_SUCCESS) {
    printf("the driver did not start\n");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kServiceKey);
    return 1;
  }
  double bare = 1e9, driver = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    bare = std::min(bare, TimeBare(file));
    driver = std::min(driver, TimeDriver(file));
  }
  FlStopDriver();
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, kServiceKey);
  DeleteFileW(file.c_str());
  printf("bare pipe round trip: %.1f us per request\n", bare * 1e6);
  printf("driver control pipe:  %.1f us per request\n", driver * 1e6);
  printf("ratio: %.2f\n", bare / driver);
  return 0;
}
