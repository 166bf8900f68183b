/*
 * Turns a parsed signature set into one flat image and turns the source list into bytes and back.
 * BuildImage sorts the hashes, derives the anchor tables and passes the sections one by one to
 * ImageWriter, which pads each to its alignment and notes its place in the header. The header is
 * filled in last, because its size and CRC depend on all the bytes behind it. Records refer to
 * each other by index or offset, so nothing may be reordered once the tables are built. A set too
 * large for an image yields an empty string.
 */
#include "SignatureImage.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace scanengine {

namespace {

// FilterBitsOf shifts a 32-bit value by 32 - (filterBits - 9), so ten is the smallest usable
// width: nine would shift by 32, which is undefined.
constexpr uint32_t kMinFilterBits = 10;
constexpr uint32_t kMaxFilterBits = 24;
constexpr uint32_t kFilterBitsPerAnchor = 32;  // about one random position in a thousand passes
// Keeps the shift by 32 - slotBits below 32 even when there are no long anchors or just one, where
// CeilLog2 gives 0.
constexpr uint32_t kMinSlotBits = 4;
constexpr uint32_t kMaxSources = 4096;

template <typename T>
void Append(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

// The smallest number of bits whose power of two is at least the value: 5 gives 3, 8 gives 3, and
// both 0 and 1 give 0.
uint32_t CeilLog2(uint64_t value) {
  uint32_t bits = 0;
  while ((uint64_t{1} << bits) < value) ++bits;
  return bits;
}

// Packs the anchor little-endian, so 4D 5A becomes the key 0x5A4D. ChooseAnchor picked literal
// tokens below 256, so the shifted bytes cannot overlap.
AnchorEntry AnchorOf(const SignatureSet& set, uint32_t partIndex) {
  const PartRecord& part = set.parts[partIndex];
  const SignatureToken* tokens = set.tokens.data() + part.firstToken;
  AnchorEntry entry{0, partIndex, 0, 0, static_cast<uint8_t>(part.anchorLength)};
  for (uint16_t i = 0; i < part.anchorLength; ++i) entry.key |= tokens[part.anchorOffset + i] << (8 * i);
  // The literal byte nearest to the anchor, after it or else before it.
  const int anchor = part.anchorOffset, end = anchor + part.anchorLength;
  // Searches outward, trying the side after the anchor first. For an anchor at 3 of length 4, the
  // first tries are 7 and 2, stored as offsets 4 and -1. Zero can mean "none found" because the
  // anchor's own start is not among the places tried.
  for (int distance = 0; distance < part.tokenCount && entry.extraOffset == 0; ++distance) {
    for (const int at : {end + distance, anchor - 1 - distance}) {
      if (at >= 0 && at < part.tokenCount && tokens[at] < kClassBase) {
        entry.extraOffset = static_cast<int16_t>(at - anchor);
        entry.extraByte = static_cast<uint8_t>(tokens[at]);
        break;
      }
    }
  }
  return entry;
}

// The anchor tables: the entries grouped by slot, and each table's slot starts.
struct AnchorTables {
  uint32_t filterBits = kMinFilterBits;
  uint32_t slotBits = kMinSlotBits;
  std::vector<uint32_t> filter, longSlots, shortBits, shortSlots, byteSlots;
  std::vector<AnchorEntry> entries;
};

// An entry with the slot it is sorted by; the slot itself is not written to the image.
struct KeyedEntry {
  uint32_t slot;
  AnchorEntry entry;
};

// Appends the entries of one table in slot order and fills its slot starts (slots + 1 values).
void AddTable(std::vector<KeyedEntry>& keyed, uint32_t slots, std::vector<AnchorEntry>& entries,
              std::vector<uint32_t>& starts) {
  // A stable sort keeps parts of the same slot in part order, so the order of entries depends on
  // the set alone.
  std::stable_sort(keyed.begin(), keyed.end(), [](const KeyedEntry& a, const KeyedEntry& b) { return a.slot < b.slot; });
  starts.assign(slots + 1, 0);
  size_t at = 0;
  // Slot s owns entries[starts[s], starts[s + 1]). Slots 0, 0 and 2 in a table of four, added to
  // an empty list, give the starts 0, 2, 2, 3, 3. The list is shared by all three tables, so a
  // later table's starts continue from where the earlier one ended.
  for (uint32_t slot = 0; slot <= slots; ++slot) {
    while (at < keyed.size() && keyed[at].slot < slot) entries.push_back(keyed[at++].entry);
    starts[slot] = static_cast<uint32_t>(entries.size());
  }
}

AnchorTables BuildAnchorTables(const SignatureSet& set) {
  std::vector<KeyedEntry> longKeyed, shortKeyed, byteKeyed;
  for (uint32_t p = 0; p < set.parts.size(); ++p) {
    const PartRecord& part = set.parts[p];
    const AnchorEntry entry = AnchorOf(set, p);
    // The slot is a placeholder: its width depends on the number of long anchors, known after this
    // loop.
    if (part.anchorLength == kLongAnchor) longKeyed.push_back(KeyedEntry{0, entry});
    else if (part.anchorLength >= 2) shortKeyed.push_back(KeyedEntry{entry.key & 0xFFFF, entry});
    else byteKeyed.push_back(KeyedEntry{entry.key & 0xFF, entry});
  }
  AnchorTables tables;
  // A thousand long anchors ask for 32,000 bits and get 2^15 = 32,768. Beyond 524,288 anchors the
  // upper limit holds the filter at 2 MiB, and it lets more positions pass.
  tables.filterBits = std::min(kMaxFilterBits, std::max(kMinFilterBits, CeilLog2(longKeyed.size() * uint64_t{kFilterBitsPerAnchor})));
  tables.slotBits = std::max(kMinSlotBits, CeilLog2(longKeyed.size()));
  tables.filter.assign((size_t{1} << tables.filterBits) / 32, 0);
  for (KeyedEntry& keyed : longKeyed) {
    const FilterBitPair bits = FilterBitsOf(keyed.entry.key, tables.filterBits);
    for (const uint32_t bit : {bits.first, bits.second}) tables.filter[bit >> 5] |= 1u << (bit & 31);
    // The slot is the top slotBits bits of the hash; a reader must derive it the same way to find
    // the entry.
    keyed.slot = SlotHash(keyed.entry.key) >> (32 - tables.slotBits);
  }
  AddTable(longKeyed, 1u << tables.slotBits, tables.entries, tables.longSlots);
  // Without short anchors both tables stay empty, which SignatureDatabase reports as a null
  // ShortBits. The byte table below follows the same rule.
  if (!shortKeyed.empty()) {
    tables.shortBits.assign(kShortSlotCount / 32, 0);
    for (const KeyedEntry& keyed : shortKeyed) tables.shortBits[keyed.slot >> 5] |= 1u << (keyed.slot & 31);
    AddTable(shortKeyed, kShortSlotCount, tables.entries, tables.shortSlots);
  }
  if (!byteKeyed.empty()) AddTable(byteKeyed, kByteSlotCount, tables.entries, tables.byteSlots);
  return tables;
}

class ImageWriter {
 public:
  // Reserves room for the header, so that section offsets count from the start of the file.
  ImageWriter() { m_out.resize(sizeof(ImageHeader)); }
  template <typename T>
  void Put(Section section, const std::vector<T>& items) {
    PutBytes(section, items.data(), items.size() * sizeof(T));
  }
  void PutBytes(Section section, const void* data, size_t bytes) {
    // Rounds up to a multiple of 8, so 125 becomes 128; the padding bytes are zero.
    m_out.resize((m_out.size() + 7) & ~size_t{7});
    // An offset too large for 32 bits does no harm here: the buffer only grows, so Finish then
    // refuses the whole image.
    m_header.sections[section] = SectionEntry{static_cast<uint32_t>(m_out.size()), static_cast<uint32_t>(bytes)};
    m_out.append(static_cast<const char*>(data), bytes);
  }
  ImageHeader& Header() { return m_header; }
  std::string Finish() {
    if (m_out.size() > kMaxImageBytes) return std::string();
    memcpy(m_header.magic, kImageMagic, sizeof(kImageMagic));
    m_header.version = kImageVersion;
    m_header.headerBytes = sizeof(ImageHeader);
    m_header.imageBytes = static_cast<uint32_t>(m_out.size());
    memcpy(&m_out[0], &m_header, sizeof(ImageHeader));
    // The header must be in the buffer before the CRC is taken, and the CRC is then patched into
    // the buffer. Finish moves the buffer out, so a writer serves for one image.
    const uint32_t crc = ImageCrc(reinterpret_cast<const uint8_t*>(m_out.data()), m_out.size());
    memcpy(&m_out[offsetof(ImageHeader, crc)], &crc, sizeof(crc));
    return std::move(m_out);
  }

 private:
  std::string m_out;
  ImageHeader m_header{};
};

}  // namespace

// Zeroes the CRC field in a copy of the header, so the image may be a read-only view, then
// continues the same CRC over the remaining bytes.
uint32_t ImageCrc(const uint8_t* image, size_t size) {
  ImageHeader header;
  memcpy(&header, image, sizeof(header));
  header.crc = 0;
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(&header), sizeof(header));
  crc = crc32(crc, image + sizeof(header), static_cast<uInt>(size - sizeof(header)));
  return static_cast<uint32_t>(crc);
}

// Writes a 32-bit count, then for each source a 16-bit name length in characters, the name without
// a terminator, its size and its time.
std::string SerializeSources(const std::vector<SignatureSource>& sources) {
  std::string out;
  Append(out, static_cast<uint32_t>(sources.size()));
  for (const SignatureSource& source : sources) {
    Append(out, static_cast<uint16_t>(source.name.size()));
    out.append(reinterpret_cast<const char*>(source.name.data()), source.name.size() * sizeof(wchar_t));
    Append(out, source.size);
    Append(out, source.time);
  }
  return out;
}

bool ParseSources(const char* bytes, size_t size, std::vector<SignatureSource>& sources) {
  sources.clear();
  size_t at = 0;
  auto get = [&](void* out, size_t length) {
    // The position does not pass the size, so this subtraction cannot wrap, whatever length is
    // asked for.
    if (size - at < length) return false;
    memcpy(out, bytes + at, length);
    at += length;
    return true;
  };
  uint32_t count = 0;
  // The count is limited before the list is resized, so damaged bytes cannot demand a huge
  // allocation. After a false return the list may be partly filled.
  if (!get(&count, sizeof(count)) || count > kMaxSources) return false;
  sources.resize(count);
  for (SignatureSource& source : sources) {
    uint16_t length = 0;
    if (!get(&length, sizeof(length)) || length == 0 || length >= MAX_PATH) return false;
    source.name.resize(length);
    if (!get(&source.name[0], length * sizeof(wchar_t)) || !get(&source.size, sizeof(source.size)) ||
        !get(&source.time, sizeof(source.time)))
      return false;
  }
  // Bytes left over after the last source also make the list invalid.
  return at == size;
}

std::string BuildImage(SignatureSet& set, const std::vector<SignatureSource>& sources) {
  if (set.names.size() > kMaxImageBytes || set.tokens.size() > kMaxImageBytes / sizeof(SignatureToken))
    return std::string();
  // Must come before the hash sections are written, since the layout promises them in sorted
  // order.
  set.SortHashes();
  const AnchorTables tables = BuildAnchorTables(set);
  ImageWriter writer;
  ImageHeader& header = writer.Header();
  header.filterBits = tables.filterBits;
  header.slotBits = tables.slotBits;
  header.time = set.time;
  for (const PartRecord& part : set.parts) header.maxPartLength = std::max<uint32_t>(header.maxPartLength, part.tokenCount);
  const std::string sourceBytes = SerializeSources(sources);
  writer.PutBytes(kSectionSources, sourceBytes.data(), sourceBytes.size());
  writer.PutBytes(kSectionNames, set.names.data(), set.names.size());
  writer.Put(kSectionClasses, set.classes);
  writer.Put(kSectionMd5, set.md5);
  writer.Put(kSectionSha256, set.sha256);
  writer.Put(kSectionBodies, set.bodies);
  writer.Put(kSectionParts, set.parts);
  writer.Put(kSectionTokens, set.tokens);
  writer.Put(kSectionFilter, tables.filter);
  writer.Put(kSectionLongSlots, tables.longSlots);
  writer.Put(kSectionShortBits, tables.shortBits);
  writer.Put(kSectionShortSlots, tables.shortSlots);
  writer.Put(kSectionByteSlots, tables.byteSlots);
  writer.Put(kSectionEntries, tables.entries);
  return writer.Finish();
}

}  // namespace scanengine
