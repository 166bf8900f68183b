// Requests through the filter driver's control pipe (BDFLTLIB.DLL: queue, scanner thread, file
// open, callback answering at once) against the same messages over a bare named pipe whose server
// answers at once, in one run. Prints both in microseconds per request and, last,
// "ratio: X" = bare pipe time / driver time (1 would mean the driver adds nothing).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "BenchClock.h"
#include "BarePipe.h"
#include "FlApi.h"
#include "FlControlProtocol.h"

namespace {

const WCHAR kServiceKey[] = L"SYSTEM\\CurrentControlSet\\Services\\bdfsfltr";
constexpr int kRequests = 500;
constexpr int kRounds = 5;

LONG WINAPI Allow(ULONG, ULONG, const WCHAR*, HANDLE*, ULONG_PTR, ULONG_PTR, ULONG_PTR, ULONG_PTR,
                  ULONG) {
  return 1;
}

double TimeDriver(const std::wstring& path) {
  FlControlReply reply{};
  const double start = zynbench::Seconds();
  for (int i = 0; i < kRequests; ++i) FlControlSend(1, 0, path, reply);
  return (zynbench::Seconds() - start) / kRequests;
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
    bare = std::min(bare, zynbench::BarePipeSecondsPerRequest(file, kRequests));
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
