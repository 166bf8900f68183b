// The information call with every item on the files named on the command line, several rounds,
// then the same without the trust check and the signer details, then the system's catalogue
// hash alone (the computation the trust check asks of WinTrust, over the whole file); prints
// the seconds of each (process-internal, so Wine's start-up does not count).
//   zb_peinfo_bench.exe ROUNDS FILE...
#include <windows.h>

#include <mscat.h>

#include <cstdio>
#include <cstdlib>

#include "BenchClock.h"
#include "ZBPEInfo.h"
#include "ZynHandle.h"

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

// Seconds for `rounds` rounds of the catalogue hash on every file, through one administration
// context as the collector holds it: what the trust check costs at least. Counts failures.
double TimeCatalogueHash(int rounds, int count, wchar_t** files, int& failures) {
  HCATADMIN admin = nullptr;
  if (!CryptCATAdminAcquireContext(&admin, nullptr, 0)) {
    ++failures;
    return 0;
  }
  const double start = zynbench::Seconds();
  for (int round = 0; round < rounds; ++round) {
    for (int i = 0; i < count; ++i) {
      ZynKernelHandle file(CreateFileW(files[i], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
      BYTE hash[64];
      DWORD size = sizeof hash;
      if (!file || !CryptCATAdminCalcHashFromFileHandle(file.Get(), &size, hash, 0)) ++failures;
    }
  }
  const double elapsed = zynbench::Seconds() - start;
  CryptCATAdminReleaseContext(admin, 0);
  return elapsed;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const int rounds = _wtoi(argv[1]);
  int failures = 0;
  const double everything = TimeRounds(rounds, argc - 2, argv + 2, kEverything, failures);
  const double withoutTrust = TimeRounds(rounds, argc - 2, argv + 2, kWithoutTrust, failures);
  const double catalogueHash = TimeCatalogueHash(rounds, argc - 2, argv + 2, failures);
  printf("seconds: %.6f\nwithout trust: %.6f\ncatalogue hash: %.6f\nfailures: %d\n", everything, withoutTrust,
         catalogueHash, failures);
  return failures ? 1 : 0;
}
