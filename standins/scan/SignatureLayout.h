// The records of a compiled signature set. The engine cache Plugins\cache.000 is these records,
// section by section, as they are used in memory: the engine maps the file and reads them where
// they lie (SignatureDatabase), after checking every section and every index in it.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace scanengine {

// A byte position of a body signature: 0-255 a literal byte, kClassBase + n byte class n.
using SignatureToken = uint32_t;
constexpr SignatureToken kClassBase = 256;
using ByteClass = std::array<uint32_t, 8>;  // bit b set: byte b belongs to the class
constexpr size_t kMaxClasses = 1u << 24;

inline bool ClassHas(const ByteClass& byteClass, uint8_t b) { return (byteClass[b >> 5] >> (b & 31)) & 1; }

constexpr uint32_t kGapUnbounded = 0xFFFFFFFF;
constexpr size_t kMaxPartTokens = 1024;
constexpr size_t kMaxParts = 64;
// Parts are found through an anchor of their literal bytes: four of them where the part has a
// run of four, else its longest run (one to three bytes).
constexpr uint16_t kLongAnchor = 4;

enum class OffsetKind : uint8_t { Any = 0, Absolute = 1, FromEnd = 2, FromEntryPoint = 3 };
enum class TargetKind : uint8_t { AnyFile = 0, PortableExecutable = 1 };

// A hash signature: the object's size and digest, and the offset of its name in the name pool.
template <size_t kDigestBytes>
struct HashRecord {
  uint32_t size;
  uint32_t name;
  uint8_t digest[kDigestBytes];
};
using Md5Record = HashRecord<16>;
using Sha256Record = HashRecord<32>;
static_assert(sizeof(Md5Record) == 24 && sizeof(Sha256Record) == 40, "packed hash records");

// The order of the hash records: by size, then digest.
template <typename Record>
bool HashLess(const Record& a, const Record& b) {
  return a.size != b.size ? a.size < b.size : memcmp(a.digest, b.digest, sizeof(a.digest)) < 0;
}

struct BodyRecord {
  uint32_t name;       // offset in the name pool
  uint32_t firstPart;  // its parts are parts[firstPart, firstPart + partCount)
  uint16_t partCount;
  TargetKind target;
  OffsetKind offsetKind;
  int32_t offset;  // where the signature starts: n, size - n, entry point + n
  uint32_t shift;  // it may start up to this many bytes later
};
static_assert(sizeof(BodyRecord) == 20, "packed body record");

// A run of byte positions without gaps.
struct PartRecord {
  uint32_t firstToken;  // tokens[firstToken, firstToken + tokenCount)
  uint32_t gapMin;      // bytes between the previous part's end and this part (part 0: 0)
  uint32_t gapMax;      // kGapUnbounded for "*"
  uint32_t signature;   // index of its body signature
  uint16_t tokenCount;
  uint16_t anchorOffset;  // where its anchor lies in it
  uint16_t anchorLength;  // 1 to kLongAnchor literal bytes
  uint16_t reserved;
};
static_assert(sizeof(PartRecord) == 24, "packed part record");

// An anchor of a part in the anchor tables: its bytes (little-endian, anchorLength of them), and
// one more literal byte of the part (when it has one) at `extraOffset` from the anchor's start,
// which rejects most places a short anchor is found before the part itself is read.
struct AnchorEntry {
  uint32_t key;
  uint32_t part;
  int16_t extraOffset;  // 0: the part has no other literal byte
  uint8_t extraByte;
  uint8_t length;  // the anchor's length
};
static_assert(sizeof(AnchorEntry) == 12, "packed anchor entry");

// The sections of a compiled set, in file order.
enum Section : uint32_t {
  kSectionSources,     // the signature files it was made from (SerializeSources)
  kSectionNames,       // NUL-terminated names
  kSectionClasses,     // ByteClass
  kSectionMd5,         // Md5Record, sorted by size, then digest
  kSectionSha256,      // Sha256Record, sorted likewise
  kSectionBodies,      // BodyRecord
  kSectionParts,       // PartRecord, grouped by signature
  kSectionTokens,      // SignatureToken
  kSectionFilter,      // uint32 words: the blocked Bloom filter of the four-byte anchors
  kSectionLongSlots,   // uint32, 2^slotBits + 1 entry indices: the four-byte anchors by hash
  kSectionShortBits,   // uint32 words: a bit per first two bytes of a two- or three-byte anchor
  kSectionShortSlots,  // uint32, 65,537 entry indices (or none): those anchors by their first two bytes
  kSectionByteSlots,   // uint32, 257 entry indices (or none): one-byte anchors by their byte
  kSectionEntries,     // AnchorEntry
  kSectionCount
};

struct SectionEntry {
  uint32_t offset;  // from the start of the file, a multiple of 8
  uint32_t bytes;
};

constexpr char kImageMagic[8] = {'Z', 'Y', 'N', 'S', 'I', 'G', 'C', '\0'};
constexpr uint32_t kImageVersion = 2;
constexpr uint32_t kShortSlotCount = 65536;
constexpr uint32_t kByteSlotCount = 256;

struct ImageHeader {
  char magic[8];
  uint32_t version;
  uint32_t headerBytes;  // sizeof(ImageHeader)
  uint32_t imageBytes;   // the whole file
  uint32_t crc;          // CRC-32 of the whole file, this field counted as zero (ImageCrc)
  uint32_t filterBits;   // the filter has 2^filterBits bits
  uint32_t slotBits;     // the long-anchor table has 2^slotBits slots
  uint32_t maxPartLength;
  uint32_t reserved;
  ULONGLONG time;  // FILETIME of the newest signature file
  SectionEntry sections[kSectionCount];
};

// The filter of four-byte anchors is a blocked Bloom filter: each anchor sets two bits of one
// 512-bit block (one cache line), so that a position costs one read of memory and passes for
// about one in a thousand random positions.
constexpr uint32_t kFilterBlockBits = 9;
struct FilterBitPair {
  uint32_t first, second;
};
inline FilterBitPair FilterBitsOf(uint32_t key, uint32_t filterBits) {
  const uint32_t block = (key * 0x9E3779B1u) >> (32 - (filterBits - kFilterBlockBits)) << kFilterBlockBits;
  const uint32_t within = (key ^ (key >> 16)) * 0x85EBCA6Bu;
  return FilterBitPair{block | (within >> 23), block | ((within >> 14) & 511)};
}
// The slot of a four-byte anchor in the long-anchor table.
inline uint32_t SlotHash(uint32_t key) { return (key ^ (key >> 15)) * 0x85EBCA77u; }

}  // namespace scanengine
