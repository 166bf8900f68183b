// MD5 throughput of ZBMD5 against OpenSSL's MD5 on the same buffers, in one run. Prints the
// throughput of each and, last, "ratio: X" = ours / OpenSSL.
#include <windows.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ZBMD5.h"

namespace {

constexpr size_t kBufferSize = 1 << 20;
constexpr int kPasses = 64;  // 64 MB per measurement
constexpr int kRounds = 7;

double Seconds() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Construction and finalisation fall inside the timed span, as context setup and release do for
// OpenSSL. The passes feed one running hash, so the digest covers a single 64 MB message.
double TimeOurs(const std::vector<BYTE>& buffer, BYTE digest[16]) {
  const double start = Seconds();
  ZBMD5 md5;
  for (int i = 0; i < kPasses; ++i) md5.Update(buffer.data(), static_cast<DWORD>(buffer.size()));
  md5.Final(digest);
  return Seconds() - start;
}

double TimeOpenSsl(const std::vector<BYTE>& buffer, BYTE digest[16]) {
  const double start = Seconds();
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestInit_ex(context, EVP_md5(), nullptr);
  for (int i = 0; i < kPasses; ++i) EVP_DigestUpdate(context, buffer.data(), buffer.size());
  unsigned int length = 16;
  EVP_DigestFinal_ex(context, digest, &length);
  EVP_MD_CTX_free(context);
  return Seconds() - start;
}

}  // namespace

int main() {
  std::vector<BYTE> buffer(kBufferSize);
  // Keeps bits 13 to 20 of the product, which come out the same with a 32-bit or 64-bit size_t:
  // index 1 gives 187, index 2 gives 119.
  for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<BYTE>(i * 2654435761u >> 13);
  double ours = 1e9, openssl = 1e9;
  for (int round = 0; round < kRounds; ++round) {  // interleaved, best of each
    BYTE a[16], b[16];
    // The minimum drops rounds slowed by other activity, which can only add time.
    ours = std::min(ours, TimeOurs(buffer, a));
    openssl = std::min(openssl, TimeOpenSsl(buffer, b));
    // Checked outside both timed spans; a speed counts only if the digests agree.
    if (memcmp(a, b, 16) != 0) {
      printf("digests differ\n");
      return 1;
    }
  }
  const double megabytes = static_cast<double>(kBufferSize) * kPasses / (1 << 20);
  printf("ZBMD5:   %.1f MB/s\n", megabytes / ours);
  printf("OpenSSL: %.1f MB/s\n", megabytes / openssl);
  // Throughput is inverse to time, so the times swap places: 0.2 s against OpenSSL's 0.1 s gives
  // 0.500.
  printf("ratio: %.3f\n", openssl / ours);
  return 0;
}
