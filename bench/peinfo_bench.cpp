// The information call with every item on the files named on the command line, several rounds;
// prints the seconds taken (process-internal, so Wine's start-up does not count).
//   zb_peinfo_bench.exe ROUNDS FILE...
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "ZBPEInfo.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const int rounds = _wtoi(argv[1]);
  const DWORD everything = 0x1FF | ZBPEI_TRUST | ZBPEI_SIGNER | ZBPEI_FILE_MD5;
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  int failures = 0;
  ZBPEInfo collector;  // one collector keeps WinTrust and Crypt32 loaded, as a caller would
  for (int round = 0; round < rounds; ++round) {
    for (int i = 2; i < argc; ++i) {
      ZBPEINFO info = {};
      info.size = ZBPEINFO::kFullSize;
      if (!collector.GetInfo(argv[i], &info, everything)) ++failures;
      info.Free();
    }
  }
  QueryPerformanceCounter(&end);
  printf("seconds: %.6f\nfailures: %d\n", static_cast<double>(end.QuadPart - start.QuadPart) / frequency.QuadPart,
         failures);
  return failures ? 1 : 0;
}
