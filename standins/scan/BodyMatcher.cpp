#include "BodyMatcher.h"

#include <algorithm>
#include <deque>

namespace scanengine {

namespace {

constexpr size_t kMaxChainEnds = 32;  // remembered ends of one part with a bounded gap after it

}  // namespace

BodyMatcher::BodyMatcher(const SignatureSet& set) : m_set(set) {
  // The trie of all anchors, with the outputs of each node.
  std::vector<std::vector<Output>> own(1);
  std::vector<std::array<uint32_t, 256>> children(1);
  children[0].fill(0);
  m_partBase.reserve(set.bodies.size() + 1);
  uint32_t partIndex = 0;
  for (uint32_t s = 0; s < set.bodies.size(); ++s) {
    m_partBase.push_back(partIndex);
    const BodySignature& body = set.bodies[s];
    partIndex += static_cast<uint32_t>(body.parts.size());
    for (uint16_t p = 0; p < body.parts.size(); ++p) {
      const BodyPart& part = body.parts[p];
      m_maxPartLength = std::max(m_maxPartLength, part.tokens.size());
      uint32_t node = 0;
      for (uint16_t i = 0; i < part.anchorLength; ++i) {
        const uint8_t byte = static_cast<uint8_t>(part.tokens[part.anchorOffset + i]);
        if (children[node][byte] == 0) {
          children[node][byte] = static_cast<uint32_t>(children.size());
          children.emplace_back();
          children.back().fill(0);
          own.emplace_back();
        }
        node = children[node][byte];
      }
      own[node].push_back(Output{s, p});
    }
  }
  m_partBase.push_back(partIndex);

  // Failure links breadth first, turning the trie into the full transition table.
  const size_t count = children.size();
  std::vector<uint32_t> failure(count, 0);
  m_dictionary.assign(count, 0);
  m_delta.assign(count * 256, 0);
  std::deque<uint32_t> queue;
  for (unsigned b = 0; b < 256; ++b) {
    const uint32_t child = children[0][b];
    m_delta[b] = child;
    if (child != 0) queue.push_back(child);
  }
  while (!queue.empty()) {
    const uint32_t node = queue.front();
    queue.pop_front();
    const uint32_t fail = failure[node];
    m_dictionary[node] = !own[fail].empty() ? fail : m_dictionary[fail];
    for (unsigned b = 0; b < 256; ++b) {
      const uint32_t child = children[node][b];
      if (child != 0) {
        failure[child] = m_delta[fail * 256 + b];
        m_delta[node * 256 + b] = child;
        queue.push_back(child);
      } else {
        m_delta[node * 256 + b] = m_delta[fail * 256 + b];
      }
    }
  }
  m_outputBegin.reserve(count + 1);
  for (const std::vector<Output>& outputs : own) {
    m_outputBegin.push_back(static_cast<uint32_t>(m_outputs.size()));
    m_outputs.insert(m_outputs.end(), outputs.begin(), outputs.end());
  }
  m_outputBegin.push_back(static_cast<uint32_t>(m_outputs.size()));
  m_reports.resize(count);
  for (uint32_t state = 0; state < count; ++state)
    m_reports[state] = HasOutputs(state) || m_dictionary[state] != 0;
}

size_t BodyMatcher::Advance(uint32_t& state, const uint8_t* data, size_t from, size_t length) const {
  const uint32_t* delta = m_delta.data();
  const uint8_t* reports = m_reports.data();
  uint32_t current = state;
  size_t i = from;
  while (i < length) {
    if (current == 0) {  // the root stays the root until a byte that begins some anchor
      while (i < length && delta[data[i]] == 0) ++i;
      if (i == length) break;
    }
    current = delta[current * 256u + data[i++]];
    if (reports[current]) break;
  }
  state = current;
  return i;
}

BodyScan::BodyScan(const BodyMatcher& matcher) : m_matcher(matcher), m_ends(matcher.PartCount()) {}

void BodyScan::Reset(uint64_t size, int64_t entryPoint) {
  m_size = size;
  m_entryPoint = entryPoint;
  m_state = m_matcher.Start();
  m_window.clear();
  m_windowStart = 0;
  m_pending.clear();
  for (uint32_t index : m_touched) m_ends[index].clear();
  m_touched.clear();
  m_matched = false;
  m_match = BodyMatch();
}

bool BodyScan::Feed(const uint8_t* data, size_t length) {
  if (m_matched) return true;
  const uint64_t first = m_windowStart + m_window.size();
  m_window.insert(m_window.end(), data, data + length);
  const uint64_t available = m_windowStart + m_window.size();

  // Candidates that waited for these bytes come first: they lie before the new hits.
  std::vector<Candidate> waiting;
  waiting.swap(m_pending);
  for (const Candidate& candidate : waiting) {
    const BodyPart& part = m_matcher.Set().bodies[candidate.signature].parts[candidate.part];
    if (candidate.start + part.tokens.size() > available) m_pending.push_back(candidate);
    else Verify(candidate);
    if (m_matched) return true;
  }

  for (size_t next = 0; next < length;) {
    next = m_matcher.Advance(m_state, data, next, length);
    if (!m_matcher.Reports(m_state)) break;  // the bytes ran out before a hit
    if (VerifyHits(first + next, available)) return true;
  }
  TrimWindow();
  return false;
}

bool BodyScan::VerifyHits(uint64_t anchorEnd, uint64_t available) {
  uint32_t state = m_matcher.HasOutputs(m_state) ? m_state : m_matcher.DictionaryLink(m_state);
  for (; state != 0; state = m_matcher.DictionaryLink(state)) {
    for (const BodyMatcher::Output* out = m_matcher.OutputsBegin(state); out != m_matcher.OutputsEnd(state); ++out) {
      const BodyPart& part = m_matcher.Set().bodies[out->signature].parts[out->part];
      const uint64_t reach = static_cast<uint64_t>(part.anchorOffset) + part.anchorLength;
      if (anchorEnd < reach) continue;
      const Candidate candidate{out->signature, out->part, anchorEnd - reach};
      if (candidate.start + part.tokens.size() > available) m_pending.push_back(candidate);
      else Verify(candidate);
      if (m_matched) return true;
    }
  }
  return false;
}

void BodyScan::TrimWindow() {
  const size_t keep = m_matcher.MaxPartLength();
  if (m_window.size() <= keep) return;
  const size_t drop = m_window.size() - keep;
  m_window.erase(m_window.begin(), m_window.begin() + drop);
  m_windowStart += drop;
}

bool BodyScan::PartMatchesAt(const BodyPart& part, uint64_t start) const {
  if (start < m_windowStart) return false;  // cannot happen: the window keeps the longest part
  const uint8_t* bytes = m_window.data() + (start - m_windowStart);
  const SignatureSet& set = m_matcher.Set();
  for (size_t i = 0; i < part.tokens.size(); ++i) {
    const SignatureToken token = part.tokens[i];
    if (token < kClassBase ? bytes[i] != token : !ClassHas(set.classes[token - kClassBase], bytes[i]))
      return false;
  }
  return true;
}

bool BodyScan::OffsetAllows(const BodySignature& signature, uint64_t start) const {
  if (signature.target == TargetKind::PortableExecutable && m_entryPoint < 0) return false;
  int64_t base = 0;
  switch (signature.offsetKind) {
    case OffsetKind::Any: return true;
    case OffsetKind::Absolute: base = signature.offset; break;
    case OffsetKind::FromEnd: base = static_cast<int64_t>(m_size) - signature.offset; break;
    case OffsetKind::FromEntryPoint: base = m_entryPoint + signature.offset; break;
  }
  const int64_t at = static_cast<int64_t>(start);
  return at >= base && at - base <= static_cast<int64_t>(signature.shift);
}

void BodyScan::Verify(const Candidate& candidate) {
  const BodySignature& signature = m_matcher.Set().bodies[candidate.signature];
  const BodyPart& part = signature.parts[candidate.part];
  if (!PartMatchesAt(part, candidate.start)) return;
  RecordPart(signature, candidate.signature, candidate.part, candidate.start);
}

void BodyScan::RecordPart(const BodySignature& signature, uint32_t signatureIndex, uint16_t partIndex,
                          uint64_t start) {
  const BodyPart& part = signature.parts[partIndex];
  const uint64_t end = start + part.tokens.size();
  uint64_t chainStart = start;
  if (partIndex == 0) {
    if (!OffsetAllows(signature, start)) return;
  } else {
    // A chain of the previous parts must end within this part's gap before it.
    const std::vector<PartEnd>& before = m_ends[m_matcher.PartBase(signatureIndex) + partIndex - 1];
    const auto link = std::find_if(before.begin(), before.end(), [&](const PartEnd& e) {
      return e.end <= start && start - e.end >= part.gapMin &&
             (part.gapMax == kGapUnbounded || start - e.end <= part.gapMax);
    });
    if (link == before.end()) return;
    chainStart = link->chainStart;
  }
  if (partIndex + 1u == signature.parts.size()) {
    m_matched = true;
    m_match = BodyMatch{signatureIndex, chainStart, end};
    return;
  }
  const uint32_t index = m_matcher.PartBase(signatureIndex) + partIndex;
  std::vector<PartEnd>& ends = m_ends[index];
  if (ends.empty()) m_touched.push_back(index);
  const BodyPart& next = signature.parts[partIndex + 1];
  if (next.gapMax == kGapUnbounded) {
    // Any later part will do after the earliest end.
    if (ends.empty()) ends.push_back(PartEnd{end, chainStart});
    return;
  }
  // Ends too far back for the next part's gap can go; the list stays short.
  ends.erase(std::remove_if(ends.begin(), ends.end(),
                            [&](const PartEnd& e) { return end - e.end > next.gapMax + m_matcher.MaxPartLength(); }),
             ends.end());
  if (ends.size() >= kMaxChainEnds) ends.erase(ends.begin());
  ends.push_back(PartEnd{end, chainStart});
}

}  // namespace scanengine
