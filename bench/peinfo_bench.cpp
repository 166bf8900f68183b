// The information call with every item on the files named on the command line, several rounds,
// then the same without the trust check and the signer details (whose catalogue hash is the
// system's own computation); prints the seconds of each (process-internal, so Wine's start-up
// does not count).
//   zb_peinfo_bench.exe ROUNDS FILE...
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "BenchClock.h"
#include "ZBPEInfo.h"

namespace {

constexpr DWORD kEverything = 0x1FF | ZBPEI_TRUST | ZBPEI_SIGNER | ZBPEI_FILE_MD5;
constexpr DWORD kWithoutTrust = 0x1FF | ZBPEI_FILE_MD5;

// Seconds for `rounds` rounds of the call on every file; counts the calls that failed.
double TimeRounds(int rounds, int count, wchar_t** files, DWORD request, int& failures) {
  ZBPEInfo collector;  // one collector keeps WinTrust and Crypt32 loaded, as a caller would
  const double start = zynbench::Seconds();
  for (int round = 0; round < rounds; ++round) {
    for (int i = 0; i < count; ++i) {
      ZBPEINFO info = {};
      info.size = ZBPEINFO::kFullSize;
      if (!collector.GetInfo(files[i], &info, request)) ++failures;
      info.Free();
    }
  }
  return zynbench::Seconds() - start;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const int rounds = _wtoi(argv[1]);
  int failures = 0;
  const double everything = TimeRounds(rounds, argc - 2, argv + 2, kEverything, failures);
  const double withoutTrust = TimeRounds(rounds, argc - 2, argv + 2, kWithoutTrust, failures);
  printf("seconds: %.6f\nwithout trust: %.6f\nfailures: %d\n", everything, withoutTrust, failures);
  return failures ? 1 : 0;
}
