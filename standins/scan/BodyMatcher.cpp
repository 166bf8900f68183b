/*
 * Finds signatures in an object that arrives piece by piece. Each position is looked up in the
 * anchor tables, a hit becomes a candidate part, and the candidate is verified at once or kept
 * until its last bytes arrive. A verified part is linked to an earlier end of the part before it,
 * and the last part of a chain goes to the sink. All positions are absolute offsets in the object,
 * while the bytes come from the current piece, the kept history or both. Once the sink asks to
 * stop, m_done ends every loop.
 */
#include "BodyMatcher.h"

#include <algorithm>
#include <cstring>

namespace scanengine {

namespace {

inline uint32_t Load32(const uint8_t* p) {
  uint32_t value;
  // Copying avoids an unaligned read, as p can be any byte position.
  memcpy(&value, p, sizeof(value));
  return value;
}

// Bit 37, for example, is bit 5 of word 1.
inline bool BitSet(const uint32_t* bits, uint32_t bit) { return (bits[bit >> 5] >> (bit & 31)) & 1; }

}  // namespace

BodyScan::BodyScan(const SignatureDatabase& database) : m_database(database) {}

void BodyScan::Reset(uint64_t size, int64_t entryPoint, BodyMatchSink& sink) {
  m_sink = &sink;
  m_done = false;
  m_size = size;
  m_entryPoint = entryPoint;
  m_chunk = nullptr;
  m_chunkLength = 0;
  m_chunkStart = 0;
  m_history.clear();
  m_scannedTo = 0;
  m_pending.clear();
  if (!m_ends.empty()) m_ends.clear();
}

// The caller's bytes are needed only during the call, since KeepHistory copies the tail that later
// pieces may need. Waiting candidates, the seam between pieces and the piece itself are handled in
// that order, and the history must be updated last because the first two steps read the old one.
bool BodyScan::Feed(const uint8_t* data, size_t length) {
  if (m_done) return false;
  m_chunk = data;
  m_chunkLength = length;
  const uint64_t available = m_chunkStart + length;

  // Candidates that waited for these bytes come first: they lie before the new ones.
  if (!m_pending.empty()) {
    std::vector<Candidate> waiting;
    // The list is emptied first so that candidates still too long for the data can be queued
    // again. A 30-byte part starting at 90 waits until 120 bytes have arrived.
    waiting.swap(m_pending);
    for (const Candidate& candidate : waiting) {
      if (m_done) break;
      if (candidate.start + m_database.Part(candidate.part).tokenCount > available) m_pending.push_back(candidate);
      else Verify(candidate);
    }
  }
  // The positions just before the piece, which lacked the bytes of a four-byte anchor.
  if (!m_done && m_scannedTo < m_chunkStart) {
    // Joins the unscanned tail with the start of this piece. After a first piece of 10 bytes,
    // positions 7, 8 and 9 are left; with 4 new bytes the junction holds 7, enough for all three.
    // If the new piece is shorter, the rest stays for the next call.
    uint8_t junction[2 * kLongAnchor];
    const size_t before = static_cast<size_t>(m_chunkStart - m_scannedTo);  // < kLongAnchor
    const size_t after = std::min<size_t>(length, kLongAnchor);
    memcpy(junction, m_history.data() + m_history.size() - before, before);
    memcpy(junction + before, data, after);
    for (size_t k = 0; k < before && k + kLongAnchor <= before + after && !m_done; ++k) {
      ScanOne(junction + k, kLongAnchor, m_scannedTo);
      ++m_scannedTo;
    }
  }
  if (!m_done && m_scannedTo >= m_chunkStart && available >= m_scannedTo + kLongAnchor) {
    // Counts only positions with four bytes after them: 10 bytes from offset 0 give 7 positions, 0
    // to 6.
    const size_t count = static_cast<size_t>(available - kLongAnchor + 1 - m_scannedTo);
    ScanPositions(data + (m_scannedTo - m_chunkStart), count, m_scannedTo);
    m_scannedTo += count;
  }
  KeepHistory();
  return !m_done;
}

// Here the piece is empty and m_chunkStart equals the number of bytes fed, so the bytes come from
// the history alone. Candidates still pending reach past the end of the object and are dropped.
void BodyScan::Finish() {
  const uint64_t historyStart = m_chunkStart - m_history.size();
  for (; !m_done && m_scannedTo < m_chunkStart && m_scannedTo >= historyStart; ++m_scannedTo) {
    const size_t at = static_cast<size_t>(m_scannedTo - historyStart);
    ScanOne(m_history.data() + at, m_history.size() - at, m_scannedTo);
  }
  m_pending.clear();
}

// The positions [first, first + count) with four bytes each: one tight loop per kind of table
// present, so that the filter's reads of many positions are under way at once.
template <bool kShort, bool kByte>
void BodyScan::ScanFast(const uint8_t* bytes, size_t count, uint64_t first) {
  const uint32_t* filter = m_database.Filter();
  const uint32_t filterBits = m_database.FilterBits();
  const uint32_t* shortBits = m_database.ShortBits();
  const uint32_t* byteSlots = m_database.ByteSlots();
  for (size_t i = 0; i < count; ++i) {
    const uint32_t key = Load32(bytes + i);
    // The count positions cover count + 3 bytes, so i bytes lie before this one and count + 3 - i
    // from it on; ShortHits may look no further than that.
    if (kShort && BitSet(shortBits, key & 0xFFFF)) ShortHits(key, first + i, bytes + i, i, count + 3 - i);
    // Two equal neighbouring slots mark an empty range, so no entry has this byte as its anchor.
    if (kByte && byteSlots[key & 0xFF] != byteSlots[(key & 0xFF) + 1]) ByteHits(key, first + i);
    const FilterBitPair bits = FilterBitsOf(key, filterBits);
    // Both bits can be set by other anchors, so a pass is only a hint; LongHits still compares the
    // whole key.
    if (BitSet(filter, bits.first) && BitSet(filter, bits.second)) LongHits(key, first + i);
    if (m_done) return;
  }
}

void BodyScan::ScanPositions(const uint8_t* bytes, size_t count, uint64_t first) {
  const bool hasShort = m_database.ShortBits() != nullptr, hasByte = m_database.ByteSlots() != nullptr;
  if (hasShort && hasByte) ScanFast<true, true>(bytes, count, first);
  else if (hasShort) ScanFast<true, false>(bytes, count, first);
  else if (hasByte) ScanFast<false, true>(bytes, count, first);
  else ScanFast<false, false>(bytes, count, first);
}

void BodyScan::ScanOne(const uint8_t* bytes, size_t available, uint64_t position) {
  uint32_t key = 0;
  // Missing bytes stay zero and may look like real ones. That does no harm, as a part that needs
  // bytes past the end is queued by Consider and never verified.
  memcpy(&key, bytes, std::min<size_t>(available, kLongAnchor));
  if (const uint32_t* shortBits = m_database.ShortBits()) {
    if (available >= 2 && BitSet(shortBits, key & 0xFFFF)) ShortHits(key, position, bytes, 0, available);
  }
  if (const uint32_t* byteSlots = m_database.ByteSlots()) {
    if (!m_done && byteSlots[key & 0xFF] != byteSlots[(key & 0xFF) + 1]) ByteHits(key, position);
  }
  if (m_done || available < kLongAnchor) return;
  const FilterBitPair bits = FilterBitsOf(key, m_database.FilterBits());
  if (BitSet(m_database.Filter(), bits.first) && BitSet(m_database.Filter(), bits.second)) LongHits(key, position);
}

void BodyScan::LongHits(uint32_t key, uint64_t position) {
  // The top SlotBits bits of the hash choose the slot. Different anchors can share one, hence the
  // comparison of all 32 bits.
  Candidates(m_database.LongSlots(), SlotHash(key) >> (32 - m_database.SlotBits()), key, 0xFFFFFFFF, position);
}

void BodyScan::ShortHits(uint32_t key, uint64_t position, const uint8_t* at, size_t before, size_t after) {
  const uint32_t* slots = m_database.ShortSlots();
  const uint32_t slot = key & 0xFFFF;
  const AnchorEntry* entries = m_database.Entries();
  for (uint32_t e = slots[slot]; e < slots[slot + 1] && !m_done; ++e) {
    const AnchorEntry& entry = entries[e];
    // The key is little-endian, so its low bytes come first in the data: 4D 5A 90 00 loads as
    // 0x00905A4D, compared as 0x5A4D or 0x905A4D.
    if ((key & (entry.length == 2 ? 0xFFFF : 0xFFFFFF)) != entry.key) continue;
    const int extra = entry.extraOffset;
    // When the extra byte lies outside the bytes at hand, the test is skipped and the part is
    // still considered.
    if (extra != 0 && extra >= -static_cast<int>(before) && extra < static_cast<int>(after) &&
        at[extra] != entry.extraByte)
      continue;  // the part's other literal byte differs: no need to read the part
    Consider(entry.part, position);
  }
}

void BodyScan::ByteHits(uint32_t key, uint64_t position) {
  Candidates(m_database.ByteSlots(), key & 0xFF, key & 0xFF, 0xFF, position);
}

void BodyScan::Candidates(const uint32_t* slots, uint32_t slot, uint32_t key, uint32_t mask, uint64_t position) {
  const AnchorEntry* entries = m_database.Entries();
  // A slot's entries run up to where the next slot begins, so the table needs one element beyond
  // the last slot.
  for (uint32_t e = slots[slot]; e < slots[slot + 1] && !m_done; ++e) {
    if ((key & mask) == entries[e].key) Consider(entries[e].part, position);
  }
}

void BodyScan::Consider(uint32_t partIndex, uint64_t anchorAt) {
  const PartRecord& part = m_database.Part(partIndex);
  // The part would have to begin before the object. With an anchor offset of 5, an anchor at 3 is
  // refused and one at 12 gives a start of 7.
  if (anchorAt < part.anchorOffset) return;
  const BodyRecord& body = m_database.Body(part.signature);
  if (body.target == TargetKind::PortableExecutable && m_entryPoint < 0) return;
  const Candidate candidate{partIndex, anchorAt - part.anchorOffset};
  // The offset rule binds only the first part; later ones are held by their gaps in RecordPart.
  if (partIndex == body.firstPart && !OffsetAllows(body, candidate.start)) return;
  if (candidate.start + part.tokenCount > m_chunkStart + m_chunkLength) m_pending.push_back(candidate);
  else Verify(candidate);
}

// Returns a direct pointer when the range lies wholly in the piece or in the history, and
// otherwise joins the two in m_scratch. For a piece starting at 100, 12 bytes from 95 take 5 from
// the history and 7 from the piece. Null means that the range is not held. The pointer must be
// used before the next call, which may overwrite the scratch bytes.
const uint8_t* BodyScan::Bytes(uint64_t start, size_t length) {
  const uint64_t chunkEnd = m_chunkStart + m_chunkLength;
  if (start >= m_chunkStart && start + length <= chunkEnd) return m_chunk + (start - m_chunkStart);
  const uint64_t historyStart = m_chunkStart - m_history.size();
  if (start < historyStart || start + length > chunkEnd) return nullptr;
  const size_t fromHistory = static_cast<size_t>(std::min<uint64_t>(length, m_chunkStart - start));
  const uint8_t* history = m_history.data() + (start - historyStart);
  if (fromHistory == length) return history;
  m_scratch.resize(length);
  memcpy(m_scratch.data(), history, fromHistory);
  memcpy(m_scratch.data() + fromHistory, m_chunk, length - fromHistory);
  return m_scratch.data();
}

void BodyScan::Verify(const Candidate& candidate) {
  const PartRecord& part = m_database.Part(candidate.part);
  const uint8_t* bytes = Bytes(candidate.start, part.tokenCount);
  if (bytes && PartMatches(part, bytes)) RecordPart(part, candidate.part, candidate.start);
}

bool BodyScan::PartMatches(const PartRecord& part, const uint8_t* bytes) const {
  const SignatureToken* tokens = m_database.Tokens(part);
  for (size_t i = 0; i < part.tokenCount; ++i) {
    const SignatureToken token = tokens[i];
    // Each token stands for one byte: values below kClassBase are literals, the others name a
    // class of allowed bytes.
    if (token < kClassBase ? bytes[i] != token : !ClassHas(m_database.Class(token), bytes[i])) return false;
  }
  return true;
}

bool BodyScan::OffsetAllows(const BodyRecord& body, uint64_t start) const {
  int64_t base = 0;
  switch (body.offsetKind) {
    case OffsetKind::Any: return true;
    case OffsetKind::Absolute: base = body.offset; break;
    case OffsetKind::FromEnd: base = static_cast<int64_t>(m_size) - body.offset; break;
    case OffsetKind::FromEntryPoint: base = m_entryPoint + body.offset; break;
  }
  const int64_t at = static_cast<int64_t>(start);
  // Both ends are allowed. In an object of 1000 bytes, an offset of 100 from the end with a shift
  // of 20 accepts starts from 900 to 920. Signed arithmetic lets the base fall below zero in a
  // small object.
  return at >= base && at - base <= static_cast<int64_t>(body.shift);
}

void BodyScan::RecordPart(const PartRecord& part, uint32_t partIndex, uint64_t start) {
  const BodyRecord& body = m_database.Body(part.signature);
  const uint64_t end = start + part.tokenCount;
  uint64_t chainStart = start;
  if (partIndex != body.firstPart) {
    // A chain of the previous parts must end within this part's gap before it.
    const auto before = m_ends.find(partIndex - 1);
    if (before == m_ends.end() || start < part.gapMin) return;
    const std::vector<PartEnd>& ends = before->second;
    const uint64_t latest = start - part.gapMin;
    // Picks the last end not after `latest`, which relies on the ends being in ascending order.
    // With a gap of 2 to 10 and a start of 50, latest is 48; of the ends 30, 45 and 60 it takes
    // 45, a gap of 5. If this nearest end is too far away, every earlier one is too.
    const auto after = std::upper_bound(ends.begin(), ends.end(), latest,
                                        [](uint64_t value, const PartEnd& e) { return value < e.end; });
    if (after == ends.begin()) return;
    const PartEnd& link = *(after - 1);
    if (part.gapMax != kGapUnbounded && latest - link.end > part.gapMax - part.gapMin) return;
    chainStart = link.chainStart;
  }
  // A signature with a single part is both first and last, so it is reported here without touching
  // m_ends.
  if (partIndex + 1 == body.firstPart + body.partCount) {
    m_done = m_sink->OnMatch(BodyMatch{part.signature, chainStart, end});
    return;
  }
  std::vector<PartEnd>& ends = m_ends[partIndex];
  const PartRecord& next = m_database.Part(partIndex + 1);
  if (next.gapMax == kGapUnbounded) {
    // Any later part will do after the earliest end.
    if (ends.empty()) ends.push_back(PartEnd{end, chainStart});
    return;
  }
  if (!ends.empty() && ends.back().end == end) return;  // the same end, already linkable
  // Ends that no later part can reach back to go; a later part starts at most two part lengths
  // before this end.
  const uint64_t reach = uint64_t{next.gapMax} + 2 * m_database.MaxPartLength();
  size_t stale = 0;
  while (stale < ends.size() && ends[stale].end + reach < end) ++stale;
  // With nothing stale, a full list gives up its oldest end, so it never grows past kMaxChainEnds.
  if (stale == 0 && ends.size() >= kMaxChainEnds) stale = 1;
  if (stale) ends.erase(ends.begin(), ends.begin() + stale);
  ends.push_back(PartEnd{end, chainStart});
}

void BodyScan::KeepHistory() {
  // A part whose anchor is found at the seam can begin almost its full length earlier, so the
  // longest part plus a margin is kept, or everything while less has arrived.
  const size_t keep = std::min<size_t>(m_database.MaxPartLength() + 2 * kLongAnchor, m_history.size() + m_chunkLength);
  if (m_chunkLength >= keep) {
    m_history.assign(m_chunk + (m_chunkLength - keep), m_chunk + m_chunkLength);
  } else {
    // With a history of 108 bytes, a piece of 20 and 108 to keep, the oldest 20 go and the new 20
    // are appended.
    m_history.erase(m_history.begin(), m_history.begin() + (m_history.size() + m_chunkLength - keep));
    m_history.insert(m_history.end(), m_chunk, m_chunk + m_chunkLength);
  }
  m_chunkStart += m_chunkLength;
  m_chunk = nullptr;
  m_chunkLength = 0;
}

}  // namespace scanengine
