// The service's side of bench/scan.sh: starts the real-time protection service's "/safemode" body
// in a staged program folder, runs a custom scan of the folder tree through the scanner proxy
// (the e2e scan client, staged as the main program) and prints the wall time of that run and
// the threats the scan reported.
//   e2e_scan_bench.exe TREE
#include <windows.h>

#include <cstdio>
#include <string>

#include "ServiceFolder.h"

namespace {

constexpr DWORD kScanMs = 600000;

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  zyne2e::ServiceFolder folder;
  folder.CopyFromBin(L"Plugins\\zyn.hdb");  // when the build has hash signatures
  if (!folder.StartService()) {
    std::fprintf(stderr, "the service did not start\n");
    return 1;
  }
  const std::wstring out = folder / L"scan_bench.out";
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  const DWORD code = folder.RunAs(L"e2e_scan_client.exe", L"Zynvg.exe",
                                  L"\"" + out + L"\" custom \"" + argv[1] + L"\"", kScanMs);
  QueryPerformanceCounter(&end);
  const size_t threats = zyne2e::LinesOf(zyne2e::ReadUtf8File(out), L"THREAT ").size();
  std::printf("seconds: %.3f\nthreats: %u\n", Seconds(start, end), static_cast<unsigned>(threats));
  folder.StopService();
  return code == 0 ? 0 : 1;
}
