// Scans the bytes of one object (a file, an archive member, a boot sector): all body signatures
// in one pass, and the hash signatures when some of them names the object's size.
#pragma once

#include <windows.h>
#include <bcrypt.h>

#include <atomic>
#include <string>
#include <vector>

#include "BodyMatcher.h"
#include "ByteSource.h"
#include "PeEntryPoint.h"
#include "SignatureDatabase.h"

namespace scanengine {

struct ObjectOutcome {
  int verdict = 0;  // ThreatScannerVerdict: clean, infected, or 0 not scanned (aborted, unreadable)
  std::string threat;
  bool bodyMatch = false;  // found by a body signature, which lies at [matchStart, matchEnd)
  uint64_t matchStart = 0;
  uint64_t matchEnd = 0;
};

// SHA-256 through the system's CNG provider, opened once per scanner.
class Sha256Provider {
 public:
  Sha256Provider();
  ~Sha256Provider();
  Sha256Provider(const Sha256Provider&) = delete;
  Sha256Provider& operator=(const Sha256Provider&) = delete;
  BCRYPT_ALG_HANDLE Handle() const { return m_algorithm; }

 private:
  BCRYPT_ALG_HANDLE m_algorithm = nullptr;
};

// One digest; Final is false when the provider is unavailable.
class Sha256 {
 public:
  explicit Sha256(const Sha256Provider& provider);
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void Update(const void* data, DWORD length);
  bool Final(uint8_t digest[32]);

 private:
  BCRYPT_HASH_HANDLE m_hash = nullptr;
};

class ObjectScanner {
 public:
  explicit ObjectScanner(const SignatureDatabase& database);

  // Reads the object to its end, or to the first signature found; `abort` is polled between
  // pieces. `head` receives the object's first bytes (up to kHeadBytes).
  ObjectOutcome Scan(ChunkSource& chunks, uint64_t size, const std::atomic<bool>& abort, std::string* head);

  static constexpr DWORD kChunkBytes = 256 * 1024;
  static constexpr size_t kHeadBytes = 4096;

 private:
  bool FillFirstChunk(ChunkSource& chunks, DWORD& filled);

  const SignatureDatabase& m_database;
  Sha256Provider m_sha256;
  BodyScan m_body;
  std::vector<uint8_t> m_buffer;
};


}  // namespace scanengine
