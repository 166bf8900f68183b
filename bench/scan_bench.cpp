// The service's side of bench/scan.sh: starts the real-time protection service's "/safemode" body
// in a staged program folder, runs a custom scan of the folder tree through the scanner proxy
// (the e2e scan client, staged as the main program) and prints the scan's time as the client saw
// it (from the task's request to the idle state that ends it) and the threats the scan reported.
//   e2e_scan_bench.exe TREE
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ServiceFolder.h"

namespace {

constexpr DWORD kScanMs = 600000;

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
  const DWORD code = folder.RunAs(L"e2e_scan_client.exe", L"Zynvg.exe",
                                  L"\"" + out + L"\" custom \"" + argv[1] + L"\"", kScanMs);
  const std::wstring log = zyne2e::ReadUtf8File(out);
  const std::vector<std::wstring> elapsed = zyne2e::LinesOf(log, L"ELAPSED ");
  const double seconds = elapsed.empty() ? 0.0 : _wtof(elapsed.front().c_str()) / 1000.0;
  const size_t threats = zyne2e::LinesOf(log, L"THREAT ").size();
  std::printf("seconds: %.3f\nthreats: %u\n", seconds, static_cast<unsigned>(threats));
  folder.StopService();
  return code == 0 && !elapsed.empty() ? 0 : 1;
}
