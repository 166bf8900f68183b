/*
 * Passes an object's bytes once through the body matcher and, where the database has hashes for
 * its size, through MD5 and SHA-256. Scan fills the first chunk, derives the PE entry point from
 * it, resets the matcher and then feeds it chunk after chunk. A body match decides the outcome;
 * digests are looked up only after a full read without one. The buffer and the matcher are members
 * reused by every call, so a scanner can run one scan at a time.
 */
#include "ObjectScanner.h"

#include <cstring>
#include <memory>

#include "ThreatScanner.h"
#include "ZBMD5.h"

namespace scanengine {

namespace {

// The first match ends the scan.
class FirstMatch : public BodyMatchSink {
 public:
  bool OnMatch(const BodyMatch& match) override {
    found = true;
    first = match;
    return true;
  }
  bool found = false;
  BodyMatch first;
};

}  // namespace

Sha256Provider::Sha256Provider() {
  if (BCryptOpenAlgorithmProvider(&m_algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) m_algorithm = nullptr;
}

Sha256Provider::~Sha256Provider() {
  if (m_algorithm) BCryptCloseAlgorithmProvider(m_algorithm, 0);
}

Sha256::Sha256(const Sha256Provider& provider) {
  // A failure here leaves m_hash null, which turns Update into a no-op and makes Final answer
  // false.
  if (!provider.Handle() || BCryptCreateHash(provider.Handle(), &m_hash, nullptr, 0, nullptr, 0, 0) != 0)
    m_hash = nullptr;
}

Sha256::~Sha256() {
  if (m_hash) BCryptDestroyHash(m_hash);
}

void Sha256::Update(const void* data, DWORD length) {
  if (m_hash) BCryptHashData(m_hash, static_cast<PUCHAR>(const_cast<void*>(data)), length, 0);
}

bool Sha256::Final(uint8_t digest[32]) { return m_hash && BCryptFinishHash(m_hash, digest, 32, 0) == 0; }

ObjectScanner::ObjectScanner(const SignatureDatabase& database)
    : m_database(database), m_body(database), m_buffer(kChunkBytes) {}

// Joins short reads until the buffer is full or the object ends, because the entry point and the
// head are taken from this chunk alone.
bool ObjectScanner::FillFirstChunk(ChunkSource& chunks, DWORD& filled) {
  filled = 0;
  while (filled < kChunkBytes) {
    DWORD got = 0;
    if (!chunks.Next(m_buffer.data() + filled, kChunkBytes - filled, got)) return false;
    if (got == 0) break;
    filled += got;
  }
  return true;
}

ObjectOutcome ObjectScanner::Scan(ChunkSource& chunks, uint64_t size, const std::atomic<bool>& abort,
                                  std::string* head) {
  ObjectOutcome outcome;
  std::unique_ptr<ZBMD5> md5(m_database.WantsMd5(size) ? new ZBMD5() : nullptr);
  std::unique_ptr<Sha256> sha256(m_database.WantsSha256(size) ? new Sha256(m_sha256) : nullptr);
  DWORD got = 0;
  // The verdict is still 0 at this point, so a read error, like an abort or a failed later read,
  // is reported as not scanned and not as clean.
  if (!FillFirstChunk(chunks, got)) return outcome;
  if (head) head->assign(reinterpret_cast<const char*>(m_buffer.data()), got < kHeadBytes ? got : kHeadBytes);
  FirstMatch match;
  m_body.Reset(size, PeEntryPointOffset(m_buffer.data(), got), match);
  uint64_t total = 0;
  while (got > 0) {
    if (abort.load()) return outcome;
    total += got;
    if (md5) md5->Update(m_buffer.data(), got);
    if (sha256) sha256->Update(m_buffer.data(), got);
    if (!m_body.Feed(m_buffer.data(), got)) break;
    if (!chunks.Next(m_buffer.data(), kChunkBytes, got)) return outcome;
  }
  // Finish can still report a match through the sink, which is why found is tested again after it.
  if (!match.found) m_body.Finish();
  if (match.found) {
    outcome.verdict = kVerdictInfected;
    outcome.threat = m_database.Name(m_database.Body(match.first.signature).name);
    outcome.bodyMatch = true;
    outcome.matchStart = match.first.start;
    outcome.matchEnd = match.first.end;
    return outcome;
  }
  outcome.verdict = kVerdictClean;
  if (total != size) return outcome;  // the object changed under the scan: its digests mean nothing
  uint8_t digest[32];
  const char* name = nullptr;
  if (md5) {
    md5->Final(digest);
    name = m_database.FindMd5(size, digest);
  }
  // SHA-256 is finished and looked up only when MD5 gave no name, so an MD5 hit decides the
  // threat's name.
  if (!name && sha256 && sha256->Final(digest)) name = m_database.FindSha256(size, digest);
  if (name) {
    outcome.verdict = kVerdictInfected;
    outcome.threat = name;
  }
  return outcome;
}

}  // namespace scanengine
