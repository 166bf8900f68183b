// Matching of all body signatures in one pass over an object's bytes. Every part of every
// signature has an anchor of its literal bytes (SignatureLayout.h); at each position the bytes
// are looked up in the anchor tables of the compiled set (a Bloom filter of the four-byte anchors,
// then the four-byte anchors of that hash; two- and three-byte anchors by their first two bytes;
// one-byte anchors by their byte). Each anchor found is a candidate that is verified against the
// whole part (wildcards and byte classes), and the parts of a signature are chained through their
// gaps and the signature's offset rule. The data arrive in pieces; the last bytes that a part can
// reach back to are kept between them.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "SignatureDatabase.h"

namespace scanengine {

// Where a matched signature lies in the object.
struct BodyMatch {
  uint32_t signature = 0;
  uint64_t start = 0;
  uint64_t end = 0;
};

// Told of every match; answers true to end the scan there.
class BodyMatchSink {
 public:
  virtual bool OnMatch(const BodyMatch& match) = 0;

 protected:
  ~BodyMatchSink() = default;
};

// The matching state of one object. Reset before each object, Feed its bytes in order, then
// Finish.
class BodyScan {
 public:
  explicit BodyScan(const SignatureDatabase& database);

  // size: the object's whole size; entryPoint: file offset of a PE entry point, or -1 (not a PE).
  void Reset(uint64_t size, int64_t entryPoint, BodyMatchSink& sink);
  // False once the sink ended the scan; later calls then do nothing.
  bool Feed(const uint8_t* data, size_t length);
  // The last positions of the object (shorter than a four-byte anchor).
  void Finish();

  // Ends of the chains of one part that later parts may still link to, at most this many.
  static constexpr size_t kMaxChainEnds = 4096;

 private:
  struct Candidate {
    uint32_t part;
    uint64_t start;  // where the part would begin
  };
  struct PartEnd {
    uint64_t end;
    uint64_t chainStart;  // where part 0 of this chain began
  };

  void ScanPositions(const uint8_t* bytes, size_t count, uint64_t first);
  template <bool kShort, bool kByte>
  void ScanFast(const uint8_t* bytes, size_t count, uint64_t first);
  void ScanOne(const uint8_t* bytes, size_t available, uint64_t position);
  void LongHits(uint32_t key, uint64_t position);
  // `at` is the anchor's place in bytes that reach `before` bytes back and `after` bytes on.
  void ShortHits(uint32_t key, uint64_t position, const uint8_t* at, size_t before, size_t after);
  void ByteHits(uint32_t key, uint64_t position);
  void Candidates(const uint32_t* slots, uint32_t slot, uint32_t key, uint32_t mask, uint64_t position);
  void Consider(uint32_t partIndex, uint64_t anchorAt);
  void Verify(const Candidate& candidate);
  const uint8_t* Bytes(uint64_t start, size_t length);
  bool PartMatches(const PartRecord& part, const uint8_t* bytes) const;
  bool OffsetAllows(const BodyRecord& body, uint64_t start) const;
  void RecordPart(const PartRecord& part, uint32_t partIndex, uint64_t start);
  void KeepHistory();

  const SignatureDatabase& m_database;
  BodyMatchSink* m_sink = nullptr;
  bool m_done = false;
  uint64_t m_size = 0;
  int64_t m_entryPoint = -1;
  // The piece being fed, and the bytes just before it.
  const uint8_t* m_chunk = nullptr;
  size_t m_chunkLength = 0;
  uint64_t m_chunkStart = 0;
  std::vector<uint8_t> m_history;  // bytes [m_chunkStart - size, m_chunkStart)
  std::vector<uint8_t> m_scratch;
  uint64_t m_scannedTo = 0;  // positions before this one were looked up
  std::vector<Candidate> m_pending;  // parts that reach past the bytes received so far
  std::unordered_map<uint32_t, std::vector<PartEnd>> m_ends;  // by part: ends of matched chains
};

}  // namespace scanengine
