// The engine's side of the load figures of bench/scan.sh: starts the shipped engine (SCAN.DLL and
// Wrapper.dll) on an engine folder twice, first compiling Plugins\cache.000 from the signature
// files (the script deletes it before), then loading the current cache as every later start does,
// and prints both times, the signature count and the process's private bytes with the set loaded.
//   scan_load_bench.exe ENGINE_FOLDER
#include <windows.h>
#include <psapi.h>

#include <cstdio>

#include "BenchClock.h"
#include "ThreatScanner.h"

namespace {

// The private bytes (the commit charge, which Windows also reports as PrivateUsage).
double PrivateMegabytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  return counters.PagefileUsage / 1048576.0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  const double before = PrivateMegabytes();
  double start = zynbench::Seconds();
  if (ThreatScanner_Initialize(argv[1], L"") != 0) return 1;
  const double rebuild = zynbench::Seconds() - start;
  ThreatScanner_Uninitialize();
  start = zynbench::Seconds();
  if (ThreatScanner_Initialize(argv[1], L"") != 0) return 1;
  const double load = zynbench::Seconds() - start;
  IThreatScanner* scanner = nullptr;
  if (ThreatScanner_CreateInstance(&scanner) != 0) return 1;
  DWORD count = 0;
  ULONGLONG time = 0;
  scanner->GetSignatureInfo(&count, &time);
  std::printf("signatures: %lu\nrebuild seconds: %.3f\nload seconds: %.3f\nprivate MB: %.1f\n",
              static_cast<unsigned long>(count), rebuild, load, PrivateMegabytes() - before);
  ThreatScanner_DestroyInstance(scanner);
  return 0;
}
