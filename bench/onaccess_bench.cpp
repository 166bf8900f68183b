// Requests through the filter driver's control pipe to the running service with protection on:
// a clean file answered from the file-state cache, against a bare named pipe round trip of the
// same message (what bench/fl_request.sh measures), with beside them a new clean 1 MB file
// scanned while the requester waits and a file the check answers at once without scanning (an
// extension it does not check). Prints each in microseconds and, last, "ratio: X" = bare pipe
// round trip / cached request time (1 would mean the driver and the check add nothing).
#include <windows.h>

#include <FlApi.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "BarePipe.h"
#include "BenchClock.h"
#include "ControlRequests.h"
#include "ServiceFolder.h"
#include "TestFiles.h"

namespace {

using zyne2e::Answer;
using zyne2e::kSomeProcess;

constexpr int kRequests = 300;
constexpr int kRounds = 3;
constexpr int kLargeFiles = 30;
constexpr size_t kLargeBytes = 1 << 20;

// Seconds per request of `count` requests, or a negative figure when one got another answer.
double TimeRequests(int count, ULONG flags, const std::wstring& path, LONG expected) {
  const double start = zynbench::Seconds();
  for (int i = 0; i < count; ++i) {
    if (Answer(kSomeProcess, flags, path) != expected) return -1;
  }
  return (zynbench::Seconds() - start) / count;
}

std::wstring LargeFile(const zyne2e::WorkFolder& work, int index) {
  return work / (L"large" + std::to_wstring(index) + L".exe");
}

// Each large file differs from the others, so that nothing knows it before its first request.
void WriteLargeFiles(const zyne2e::WorkFolder& work) {
  std::string bytes(kLargeBytes, ' ');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 23);
  for (int i = 0; i < kLargeFiles; ++i) {
    const std::string tag = "file " + std::to_string(i) + " ";
    bytes.replace(0, tag.size(), tag);
    zyntest::WriteBytes(LargeFile(work, i), bytes);
  }
}

double TimeLargeFiles(const zyne2e::WorkFolder& work) {
  const double start = zynbench::Seconds();
  for (int i = 0; i < kLargeFiles; ++i) {
    if (Answer(kSomeProcess, kFlRequestForced, LargeFile(work, i)) != 1) return -1;
  }
  return (zynbench::Seconds() - start) / kLargeFiles;
}

}  // namespace

int main() {
  zyne2e::ServiceFolder folder;
  folder.SetSetting(37, 0);  // level 0: every file
  zyne2e::WorkFolder work(L"zyn_bench_onaccess");
  // Written before protection is on, so that the driver's watch mode leaves them alone.
  const std::wstring cached = work / L"cached.exe", plain = work / L"plain.gz";
  zyntest::WriteBytes(cached, "an ordinary file");
  zyntest::WriteBytes(plain, "an ordinary file");
  WriteLargeFiles(work);
  if (!folder.StartService() ||
      folder.RunAs(L"e2e_onaccess_client.exe", L"Zynvg.exe", L"\"" + (folder / L"bench_client.out") + L"\" on",
                   60000) != 0 ||
      !zyne2e::WaitForOnAccessScanner(cached)) {
    printf("protection did not start\n");
    return 1;
  }
  double cachedTime = 1e9, plainTime = 1e9, bareTime = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    cachedTime = std::min(cachedTime, TimeRequests(kRequests, 0, cached, 1));
    plainTime = std::min(plainTime, TimeRequests(kRequests, 0, plain, 13));
    bareTime = std::min(bareTime, zynbench::BarePipeSecondsPerRequest(cached, kRequests));
  }
  const double largeTime = TimeLargeFiles(work);
  folder.StopService();
  if (cachedTime < 0 || plainTime < 0 || largeTime < 0) {
    printf("a request got an unexpected answer\n");
    return 1;
  }
  printf("bare pipe round trip:     %.1f us per request\n", bareTime * 1e6);
  printf("cached clean file:        %.1f us per request\n", cachedTime * 1e6);
  printf("answered without a scan:  %.1f us per request\n", plainTime * 1e6);
  printf("uncached clean 1 MB file: %.1f us per 1 MB file\n", largeTime * 1e6);
  printf("ratio: %.2f\n", bareTime / cachedTime);
  return 0;
}
