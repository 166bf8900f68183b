// What one scanned object's archives may cost: a budget of members and of expanded bytes shared
// by every archive nested in the object, the member bytes held for a scan (one buffer for each
// nesting level, reused from member to member), and the chunk sources a member is read through.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ByteSource.h"

namespace scanengine {

// Limits in the order of ClamAV's defaults; what lies beyond them is not read.
struct ArchiveBudget {
  static constexpr size_t kMaxMembers = 10000;
  static constexpr uint64_t kMaxExpandedBytes = 400ull << 20;

  void Reset() {
    membersLeft = kMaxMembers;
    bytesLeft = kMaxExpandedBytes;
  }
  // Counts one more archive entry; false when the member limit is reached.
  bool TakeMember() {
    if (membersLeft == 0) return false;
    --membersLeft;
    return true;
  }

  size_t membersLeft = kMaxMembers;
  uint64_t bytesLeft = kMaxExpandedBytes;
};

// A member's bytes as far as the budget's expanded bytes reach; Cut() tells when the member held
// more than that.
class LimitedChunks : public ChunkSource {
 public:
  LimitedChunks(ChunkSource& inner, ArchiveBudget& budget) : m_inner(inner), m_budget(budget) {}
  bool Next(void* buffer, DWORD capacity, DWORD& got) override;
  bool Cut() const { return m_cut; }

 private:
  ChunkSource& m_inner;
  ArchiveBudget& m_budget;
  bool m_cut = false;
};

// Bytes already read, then the rest of the source they came from.
class PrefixedChunks : public ChunkSource {
 public:
  PrefixedChunks(const uint8_t* prefix, size_t length, ChunkSource& rest)
      : m_prefix(prefix), m_left(length), m_rest(rest) {}
  bool Next(void* buffer, DWORD capacity, DWORD& got) override;

 private:
  const uint8_t* m_prefix;
  size_t m_left;
  ChunkSource& m_rest;
};

// Random access over bytes held elsewhere.
class BytesView : public RandomSource {
 public:
  BytesView(const uint8_t* bytes, size_t length) : m_bytes(bytes), m_length(length) {}
  uint64_t Size() const override { return m_length; }
  bool ReadAt(uint64_t offset, void* buffer, DWORD length, DWORD& got) override;

 private:
  const uint8_t* m_bytes;
  size_t m_length;
};

// The member bytes of one scan: a buffer for each nesting level, grown as members need (never
// zero-filled) and freed when the scanned object is done.
class MemberBuffers {
 public:
  static constexpr int kLevels = 4;
  // Reads the member from `chunks` into the buffer of `level`, up to `limit` bytes: `ended` tells
  // whether the member ended before the buffer was full (else the rest is read on from `chunks`).
  // False on a read error or when memory runs out.
  bool Read(int level, ChunkSource& chunks, size_t limit, size_t& length, bool& ended);
  const uint8_t* Bytes(int level) const { return m_levels[level].bytes.get(); }
  void Release();

 private:
  struct Level {
    std::unique_ptr<uint8_t[]> bytes;
    size_t capacity = 0;
  };
  bool Grow(Level& level, size_t used, size_t limit);

  Level m_levels[kLevels];
};

}  // namespace scanengine
