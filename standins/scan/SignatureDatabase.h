// A compiled signature set read where it lies: a read-only view of the engine cache file (or a
// copy in memory). Open checks the header, the CRC and every index of every section before the
// set is used, so that a damaged file is refused rather than trusted.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "SignatureImage.h"
#include "SignatureLayout.h"

namespace scanengine {

// The bytes of a compiled set.
class ImageBytes {
 public:
  // A read-only view of the file; null when it cannot be opened or mapped, or is too large.
  static std::unique_ptr<ImageBytes> MapFile(const std::wstring& path);
  static std::unique_ptr<ImageBytes> Copy(std::string bytes);
  ~ImageBytes();
  ImageBytes(const ImageBytes&) = delete;
  ImageBytes& operator=(const ImageBytes&) = delete;
  const uint8_t* Data() const { return m_data; }
  size_t Size() const { return m_size; }

 private:
  ImageBytes() = default;
  const uint8_t* m_data = nullptr;
  size_t m_size = 0;
  const void* m_view = nullptr;  // a mapped view, unmapped at the end
  std::string m_copy;
};

template <typename T>
struct SectionView {
  const T* items = nullptr;
  uint32_t count = 0;
  const T& operator[](size_t i) const { return items[i]; }
  const T* begin() const { return items; }
  const T* end() const { return items + count; }
};

class SignatureDatabase {
 public:
  // The set, or null when the bytes are not a whole, undamaged compiled set of this version.
  // `sources` receives the files it was made from.
  static std::shared_ptr<const SignatureDatabase> Open(std::unique_ptr<ImageBytes> bytes,
                                                       std::vector<SignatureSource>* sources);
  SignatureDatabase(const SignatureDatabase&) = delete;
  SignatureDatabase& operator=(const SignatureDatabase&) = delete;

  DWORD Count() const { return m_md5.count + m_sha256.count + m_bodies.count; }
  ULONGLONG Time() const { return m_header->time; }
  const char* Name(uint32_t offset) const { return m_names + offset; }

  const BodyRecord& Body(uint32_t index) const { return m_bodies[index]; }
  const PartRecord& Part(uint32_t index) const { return m_parts[index]; }
  const SignatureToken* Tokens(const PartRecord& part) const { return m_tokens.items + part.firstToken; }
  const ByteClass& Class(SignatureToken token) const { return m_classes[token - kClassBase]; }
  uint32_t PartCount() const { return m_parts.count; }
  uint32_t MaxPartLength() const { return m_header->maxPartLength; }

  // The anchor tables (SignatureLayout.h).
  uint32_t FilterBits() const { return m_header->filterBits; }
  const uint32_t* Filter() const { return m_filter.items; }
  uint32_t SlotBits() const { return m_header->slotBits; }
  const uint32_t* LongSlots() const { return m_longSlots.items; }
  const uint32_t* ShortBits() const { return m_shortBits.count ? m_shortBits.items : nullptr; }
  const uint32_t* ShortSlots() const { return m_shortSlots.items; }
  const uint32_t* ByteSlots() const { return m_byteSlots.count ? m_byteSlots.items : nullptr; }
  const AnchorEntry* Entries() const { return m_entries.items; }

  // Whether some hash signature names this size: only objects of such sizes are hashed.
  bool WantsMd5(uint64_t size) const;
  bool WantsSha256(uint64_t size) const;
  // The name of the hash signature of this size and digest, or null.
  const char* FindMd5(uint64_t size, const uint8_t* digest) const;
  const char* FindSha256(uint64_t size, const uint8_t* digest) const;

 private:
  explicit SignatureDatabase(std::unique_ptr<ImageBytes> bytes) : m_bytes(std::move(bytes)) {}
  bool Validate(std::vector<SignatureSource>& sources);
  bool ValidateHeader();
  template <typename T>
  bool Take(Section section, SectionView<T>& view) const;
  bool ValidateBodies() const;
  bool ValidateAnchorTables() const;
  template <typename Record>
  bool ValidateHashes(const SectionView<Record>& hashes) const;
  template <typename Record>
  static bool HasSize(const SectionView<Record>& hashes, uint64_t size);
  template <typename Record>
  const char* Find(const SectionView<Record>& hashes, uint64_t size, const uint8_t* digest) const;

  std::unique_ptr<ImageBytes> m_bytes;
  const ImageHeader* m_header = nullptr;
  const char* m_names = nullptr;
  uint32_t m_namesSize = 0;
  SectionView<ByteClass> m_classes;
  SectionView<Md5Record> m_md5;
  SectionView<Sha256Record> m_sha256;
  SectionView<BodyRecord> m_bodies;
  SectionView<PartRecord> m_parts;
  SectionView<SignatureToken> m_tokens;
  SectionView<uint32_t> m_filter, m_longSlots, m_shortBits, m_shortSlots, m_byteSlots;
  SectionView<AnchorEntry> m_entries;
};

}  // namespace scanengine
