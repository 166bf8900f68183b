/*
 * Opens a signature image, mapped from a file or held as a string, and answers hash lookups
 * straight from its bytes. Open has Validate check the header and checksum, then turn each section
 * into a typed view, and last check the indexes and the order inside the sections. The views point
 * into the image, so they must not outlive m_bytes. The lookups rely on the order and name offsets
 * checked there, and Open returns a database only when all checks pass.
 */
#include "SignatureDatabase.h"

#include <algorithm>
#include <cstring>

#include "ZynHandle.h"

namespace scanengine {

namespace {

// These cap the shift counts taken from the header: 26 filter bits give 2^26 / 32 = 2097152 words,
// and 24 slot bits give 16777217 slot starts.
constexpr uint32_t kMaxFilterBits = 26;
constexpr uint32_t kMaxSlotBits = 24;

// Non-decreasing slot starts that stay within the entries.
bool ValidSlots(const SectionView<uint32_t>& slots, size_t expected, uint32_t entries) {
  // Callers expect one start more than there are slots, so that the last slot has an end too. With
  // 5 entries, the starts 0, 2, 2, 5 pass, the equal pair being an empty slot, while 0, 3, 2, 5
  // fail.
  if (slots.count != expected) return false;
  for (uint32_t i = 0; i < slots.count; ++i) {
    if (slots[i] > entries || (i && slots[i] < slots[i - 1])) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<ImageBytes> ImageBytes::MapFile(const std::wstring& path) {
  // Without write sharing, the open fails while another handle has write access, and no writer can
  // open the file while this handle is held. Delete sharing still lets it be renamed or removed.
  ZynKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size{};
  // The lower bound also turns away an empty file, which cannot be mapped, and makes sure that a
  // whole header is there to read.
  if (!file.IsValid() || !GetFileSizeEx(file.Get(), &size) || size.QuadPart < static_cast<LONGLONG>(sizeof(ImageHeader)) ||
      size.QuadPart > static_cast<LONGLONG>(kMaxImageBytes))
    return nullptr;
  // The view keeps the mapping, and the mapping the file.
  ZynKernelHandle mapping(CreateFileMappingW(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping.IsValid()) return nullptr;
  const void* view = MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0);
  if (!view) return nullptr;
  std::unique_ptr<ImageBytes> bytes(new ImageBytes());
  bytes->m_view = view;
  bytes->m_data = static_cast<const uint8_t*>(view);
  bytes->m_size = static_cast<size_t>(size.QuadPart);
  return bytes;
}

std::unique_ptr<ImageBytes> ImageBytes::Copy(std::string copy) {
  std::unique_ptr<ImageBytes> bytes(new ImageBytes());
  bytes->m_copy = std::move(copy);
  // Taken from m_copy after the move, not from the argument. A short string may keep its
  // characters inside the object itself, so the ImageBytes must stay where it is while m_data is
  // in use.
  bytes->m_data = reinterpret_cast<const uint8_t*>(bytes->m_copy.data());
  bytes->m_size = bytes->m_copy.size();
  return bytes;
}

ImageBytes::~ImageBytes() {
  if (m_view) UnmapViewOfFile(m_view);
}

std::shared_ptr<const SignatureDatabase> SignatureDatabase::Open(std::unique_ptr<ImageBytes> bytes,
                                                                 std::vector<SignatureSource>* sources) {
  if (!bytes) return nullptr;
  std::shared_ptr<SignatureDatabase> database(new SignatureDatabase(std::move(bytes)));
  std::vector<SignatureSource> madeFrom;
  if (!database->Validate(madeFrom)) return nullptr;
  // Written only on success, so a failed open leaves the caller's list as it was.
  if (sources) *sources = std::move(madeFrom);
  return database;
}

bool SignatureDatabase::ValidateHeader() {
  const uint8_t* data = m_bytes->Data();
  const size_t size = m_bytes->Size();
  // The size must be known to hold a header before any field is read, and the alignment matters
  // because the records are read in place through typed pointers.
  if (size < sizeof(ImageHeader) || reinterpret_cast<uintptr_t>(data) % 8 != 0) return false;
  m_header = reinterpret_cast<const ImageHeader*>(data);
  // Since imageBytes must equal the real size, later checks can measure against the header's value
  // alone.
  if (memcmp(m_header->magic, kImageMagic, sizeof(kImageMagic)) != 0 || m_header->version != kImageVersion ||
      m_header->headerBytes != sizeof(ImageHeader) || m_header->imageBytes != size)
    return false;
  if (m_header->filterBits < kFilterBlockBits + 1 || m_header->filterBits > kMaxFilterBits || m_header->slotBits < 1 ||
      m_header->slotBits > kMaxSlotBits)
    return false;
  // Comes last because it runs over the whole image, while the tests above are cheap.
  return ImageCrc(data, size) == m_header->crc;
}

template <typename T>
bool SignatureDatabase::Take(Section section, SectionView<T>& view) const {
  const SectionEntry& entry = m_header->sections[section];
  // Subtracting the offset, instead of adding offset and bytes, keeps large values from wrapping:
  // in an image of 1200 bytes, a section at 1000 may hold at most 200. Its length must also be a
  // whole number of records.
  if (entry.offset % 8 != 0 || entry.offset < sizeof(ImageHeader) || entry.offset > m_header->imageBytes ||
      entry.bytes > m_header->imageBytes - entry.offset || entry.bytes % sizeof(T) != 0)
    return false;
  view.items = reinterpret_cast<const T*>(m_bytes->Data() + entry.offset);
  view.count = entry.bytes / sizeof(T);
  return true;
}

bool SignatureDatabase::Validate(std::vector<SignatureSource>& sources) {
  if (!ValidateHeader()) return false;
  SectionView<char> sourceBytes, names;
  if (!Take(kSectionSources, sourceBytes) || !ParseSources(sourceBytes.items, sourceBytes.count, sources)) return false;
  // With a zero byte at the end of the section, any offset below m_namesSize starts a string that
  // ends inside it, so records need only a bounds test on their name.
  if (!Take(kSectionNames, names) || (names.count && names[names.count - 1] != '\0')) return false;
  m_names = names.items;
  m_namesSize = names.count;
  if (!Take(kSectionClasses, m_classes) || m_classes.count > kMaxClasses || !Take(kSectionMd5, m_md5) ||
      !Take(kSectionSha256, m_sha256) || !Take(kSectionBodies, m_bodies) || !Take(kSectionParts, m_parts) ||
      !Take(kSectionTokens, m_tokens) || !Take(kSectionFilter, m_filter) || !Take(kSectionLongSlots, m_longSlots) ||
      !Take(kSectionShortBits, m_shortBits) || !Take(kSectionShortSlots, m_shortSlots) ||
      !Take(kSectionByteSlots, m_byteSlots) || !Take(kSectionEntries, m_entries))
    return false;
  return ValidateHashes(m_md5) && ValidateHashes(m_sha256) && ValidateBodies() && ValidateAnchorTables();
}

template <typename Record>
bool SignatureDatabase::ValidateHashes(const SectionView<Record>& hashes) const {
  for (uint32_t i = 0; i < hashes.count; ++i) {
    const Record& hash = hashes[i];
    if (hash.name >= m_namesSize) return false;
    // The binary searches need ascending order. Equal neighbours are accepted; only a descending
    // pair fails.
    if (i && HashLess(hash, hashes[i - 1])) return false;
  }
  return true;
}

bool SignatureDatabase::ValidateBodies() const {
  for (const BodyRecord& body : m_bodies) {
    // firstPart is tested before the subtraction so that it cannot wrap: with 10 parts, a
    // firstPart of 8 allows a partCount of 2 at most.
    if (body.name >= m_namesSize || body.partCount == 0 || body.partCount > kMaxParts ||
        body.firstPart > m_parts.count || body.partCount > m_parts.count - body.firstPart ||
        body.target > TargetKind::PortableExecutable || body.offsetKind > OffsetKind::FromEntryPoint)
      return false;
  }
  uint32_t longest = 0;
  for (uint32_t p = 0; p < m_parts.count; ++p) {
    const PartRecord& part = m_parts[p];
    if (part.signature >= m_bodies.count) return false;
    const BodyRecord& body = m_bodies[part.signature];
    // A part must lie in the range its own signature claims: with firstPart 4 and partCount 3, p
    // may be 4, 5 or 6.
    if (p < body.firstPart || p - body.firstPart >= body.partCount) return false;
    if (part.tokenCount == 0 || part.tokenCount > kMaxPartTokens || part.firstToken > m_tokens.count ||
        part.tokenCount > m_tokens.count - part.firstToken || part.gapMin > part.gapMax)
      return false;
    if (part.anchorLength == 0 || part.anchorLength > kLongAnchor ||
        part.anchorOffset + part.anchorLength > part.tokenCount)
      return false;
    longest = std::max<uint32_t>(longest, part.tokenCount);
  }
  // The header's value must equal the longest part found, which is 0 for an image without parts; a
  // larger one is refused as well.
  if (longest != m_header->maxPartLength) return false;
  // Tokens from kClassBase upwards stand for classes, so with 5 classes the highest one accepted
  // is kClassBase + 4.
  const SignatureToken limit = static_cast<SignatureToken>(kClassBase + m_classes.count);
  return std::all_of(m_tokens.begin(), m_tokens.end(), [&](SignatureToken token) { return token < limit; });
}

bool SignatureDatabase::ValidateAnchorTables() const {
  // The filter takes one bit for each value of filterBits bits, in words of 32: 16 bits would need
  // 65536 / 32 = 2048 words.
  if (m_filter.count != (size_t{1} << m_header->filterBits) / 32) return false;
  const uint32_t entries = m_entries.count;
  if (!ValidSlots(m_longSlots, (size_t{1} << m_header->slotBits) + 1, entries)) return false;
  // The two short tables may be left out only together, since one without the other fails its
  // count check. The byte slots below are optional on their own.
  if (m_shortBits.count != 0 || m_shortSlots.count != 0) {
    if (m_shortBits.count != kShortSlotCount / 32 || !ValidSlots(m_shortSlots, kShortSlotCount + 1, entries))
      return false;
  }
  if (m_byteSlots.count != 0 && !ValidSlots(m_byteSlots, kByteSlotCount + 1, entries)) return false;
  return std::all_of(m_entries.begin(), m_entries.end(), [&](const AnchorEntry& e) { return e.part < m_parts.count; });
}

bool SignatureDatabase::WantsMd5(uint64_t size) const { return HasSize(m_md5, size); }

bool SignatureDatabase::WantsSha256(uint64_t size) const { return HasSize(m_sha256, size); }

const char* SignatureDatabase::FindMd5(uint64_t size, const uint8_t* digest) const { return Find(m_md5, size, digest); }

const char* SignatureDatabase::FindSha256(uint64_t size, const uint8_t* digest) const {
  return Find(m_sha256, size, digest);
}

template <typename Record>
bool SignatureDatabase::HasSize(const SectionView<Record>& hashes, uint64_t size) {
  // Searches by size alone, which works only if HashLess orders records by size before digest.
  const Record* it = std::lower_bound(hashes.begin(), hashes.end(), size,
                                      [](const Record& record, uint64_t value) { return record.size < value; });
  return it != hashes.end() && it->size == size;
}

template <typename Record>
const char* SignatureDatabase::Find(const SectionView<Record>& hashes, uint64_t size, const uint8_t* digest) const {
  Record key{};
  // Records hold 32-bit sizes. Without this test, an object of 4 GB + 10 bytes would be cut to 10
  // and compared with the records of that size.
  if (size > 0xFFFFFFFFu) return nullptr;
  key.size = static_cast<uint32_t>(size);
  memcpy(key.digest, digest, sizeof(key.digest));
  const Record* it = std::lower_bound(hashes.begin(), hashes.end(), key, HashLess<Record>);
  // lower_bound gives the first record not below the key, which may be a different one, so size
  // and digest are compared again. Among equal records the first one gives the name.
  if (it == hashes.end() || it->size != key.size || memcmp(it->digest, digest, sizeof(key.digest)) != 0) return nullptr;
  return Name(it->name);
}

}  // namespace scanengine
