// The service's side of bench/scan.sh: stages the program folder (with the signature files of
// SIGNATURES in place of the shipped ones, when given), starts the shipped engine on it once to
// compile and then load Plugins\cache.000 (scan_load_bench.exe prints those figures), starts the
// real-time protection service's "/safemode" body, runs a custom scan of the folder tree through
// the scanner proxy (the e2e scan client, staged as the main program) and prints the scan's time
// as the client saw it (from the task's request to the idle state that ends it), the threats it
// reported and the service's peak private bytes and working set.
//   e2e_scan_bench.exe TREE [SIGNATURES]
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ServiceFolder.h"

namespace {

constexpr DWORD kScanMs = 900000;

// Puts the signature files of the folder in place of the staged Plugins folder's.
bool UseSignatures(const zyne2e::ServiceFolder& folder, const std::wstring& signatures) {
  const std::wstring plugins = folder / L"Plugins\\";
  for (const wchar_t* pattern : {L"*.ndb", L"*.hdb", L"*.hsb"}) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((plugins + pattern).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) continue;
    do DeleteFileW((plugins + found.cFileName).c_str());
    while (FindNextFileW(find, &found));
    FindClose(find);
  }
  bool copied = false;
  for (const wchar_t* name : {L"gen.ndb", L"gen.hdb", L"gen.hsb"}) {
    if (!CopyFileW((signatures + L"\\" + name).c_str(), (plugins + name).c_str(), FALSE)) return false;
    copied = true;
  }
  return copied;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2 && argc != 3) return 2;
  zyne2e::ServiceFolder folder;
  if (argc == 3 && !UseSignatures(folder, argv[2])) {
    std::fprintf(stderr, "the signature files could not be staged\n");
    return 1;
  }
  std::fflush(stdout);
  const std::wstring engineFolder = folder.Path().substr(0, folder.Path().size() - 1);  // no "\" before the quote
  if (zyntest::RunInheriting(zyntest::BuildBinFolder() + L"scan_load_bench.exe", L"\"" + engineFolder + L"\"") != 0) {
    std::fprintf(stderr, "the engine did not start\n");
    return 1;
  }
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
  PROCESS_MEMORY_COUNTERS memory{};
  const ZynKernelHandle service(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, folder.ServicePid()));
  GetProcessMemoryInfo(service.Get(), &memory, sizeof(memory));
  std::printf("seconds: %.3f\nthreats: %u\nservice peak private MB: %.1f\nservice peak working set MB: %.1f\n",
              seconds, static_cast<unsigned>(threats), memory.PeakPagefileUsage / 1048576.0,
              memory.PeakWorkingSetSize / 1048576.0);
  folder.StopService();
  return code == 0 && !elapsed.empty() ? 0 : 1;
}
