// Matching of all body signatures in one pass over an object's bytes: an Aho-Corasick automaton
// over the anchors (literal runs) of every signature part finds candidate places; each candidate
// is verified against the whole part (wildcards and byte classes), and the parts of a signature
// are chained through their gaps and the signature's offset rule. The data arrive in pieces and
// only the last bytes that a part can reach back to are kept.
#pragma once

#include <cstdint>
#include <vector>

#include "SignatureSet.h"

namespace scanengine {

class BodyMatcher {
 public:
  explicit BodyMatcher(const SignatureSet& set);

  struct Output {
    uint32_t signature;
    uint16_t part;
  };

  const SignatureSet& Set() const { return m_set; }
  size_t MaxPartLength() const { return m_maxPartLength; }
  uint32_t Start() const { return 0; }
  // Follows data[from, length) from the state and stops just past the first byte that reaches a
  // reporting state; answers that index (length when none did) and leaves the state reached.
  size_t Advance(uint32_t& state, const uint8_t* data, size_t from, size_t length) const;
  // The outputs of a state: its own, then those of the states its dictionary link leads to.
  const Output* OutputsBegin(uint32_t state) const { return m_outputs.data() + m_outputBegin[state]; }
  const Output* OutputsEnd(uint32_t state) const { return m_outputs.data() + m_outputBegin[state + 1]; }
  uint32_t DictionaryLink(uint32_t state) const { return m_dictionary[state]; }
  bool HasOutputs(uint32_t state) const { return m_outputBegin[state] != m_outputBegin[state + 1]; }
  // Whether reaching the state finds anything: outputs of its own or through its dictionary link.
  bool Reports(uint32_t state) const { return m_reports[state] != 0; }
  // First index of a signature's parts in a flat table of all parts.
  uint32_t PartBase(uint32_t signature) const { return m_partBase[signature]; }
  uint32_t PartCount() const { return m_partBase.empty() ? 0 : m_partBase.back(); }

 private:
  const SignatureSet& m_set;
  std::vector<uint32_t> m_delta;  // state * 256 + byte -> state
  std::vector<uint32_t> m_dictionary;
  std::vector<uint8_t> m_reports;
  std::vector<uint32_t> m_outputBegin;
  std::vector<Output> m_outputs;
  std::vector<uint32_t> m_partBase;
  size_t m_maxPartLength = 0;
};

// Where a matched signature lies in the object.
struct BodyMatch {
  uint32_t signature = 0;
  uint64_t start = 0;
  uint64_t end = 0;
};

// The matching state of one object. Reset before each object, then Feed its bytes in order.
class BodyScan {
 public:
  explicit BodyScan(const BodyMatcher& matcher);

  // size: the object's whole size; entryPoint: file offset of a PE entry point, or -1 (not a PE).
  void Reset(uint64_t size, int64_t entryPoint);
  // True once a signature matched (Match() then tells which); later calls do nothing.
  bool Feed(const uint8_t* data, size_t length);
  bool Matched() const { return m_matched; }
  const BodyMatch& Match() const { return m_match; }

 private:
  struct Candidate {
    uint32_t signature;
    uint16_t part;
    uint64_t start;  // where the part would begin
  };
  struct PartEnd {
    uint64_t end;
    uint64_t chainStart;  // where part 0 of this chain began
  };

  // The candidates of the state reached with the byte before anchorEnd; true once one matched.
  bool VerifyHits(uint64_t anchorEnd, uint64_t available);
  void Verify(const Candidate& candidate);
  bool PartMatchesAt(const BodyPart& part, uint64_t start) const;
  bool OffsetAllows(const BodySignature& signature, uint64_t start) const;
  void RecordPart(const BodySignature& signature, uint32_t signatureIndex, uint16_t part, uint64_t start);
  void TrimWindow();

  const BodyMatcher& m_matcher;
  uint64_t m_size = 0;
  int64_t m_entryPoint = -1;
  uint32_t m_state = 0;
  std::vector<uint8_t> m_window;  // bytes [m_windowStart, m_windowStart + size)
  uint64_t m_windowStart = 0;
  std::vector<Candidate> m_pending;  // parts that reach past the bytes received so far
  std::vector<std::vector<PartEnd>> m_ends;  // per part of every signature: ends of matched chains
  std::vector<uint32_t> m_touched;
  bool m_matched = false;
  BodyMatch m_match;
};

}  // namespace scanengine
