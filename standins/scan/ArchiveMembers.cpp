/*
 * Feeds archive members to a scan in pieces and collects them in buffers that are reused for each
 * nesting level. The chunk sources wrap one another, and the end of the data is reported as
 * success with zero bytes, never as a failure. The expanded-byte budget is held by reference, so
 * what one member uses up is gone for the next.
 */
#include "ArchiveMembers.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace scanengine {

namespace {

constexpr size_t kFirstCapacity = 256 * 1024;

}  // namespace

bool LimitedChunks::Next(void* buffer, DWORD capacity, DWORD& got) {
  got = 0;
  if (m_cut) return true;
  if (m_budget.bytesLeft == 0) {
    // The budget is spent: one more byte tells whether the member went on.
    uint8_t probe = 0;
    DWORD more = 0;
    if (!m_inner.Next(&probe, 1, more)) return false;
    // A member that ends exactly where the budget does is not cut. If there is more, the probed
    // byte is dropped and later calls report the end.
    m_cut = more != 0;
    return true;
  }
  const DWORD asked = static_cast<DWORD>(std::min<uint64_t>(capacity, m_budget.bytesLeft));
  if (!m_inner.Next(buffer, asked, got)) return false;
  // Charges what arrived rather than what was asked for, as the inner source may give less.
  m_budget.bytesLeft -= got;
  return true;
}

bool PrefixedChunks::Next(void* buffer, DWORD capacity, DWORD& got) {
  if (m_left == 0) return m_rest.Next(buffer, capacity, got);
  got = static_cast<DWORD>(std::min<size_t>(capacity, m_left));
  std::memcpy(buffer, m_prefix, got);
  m_prefix += got;
  m_left -= got;
  return true;
}

bool BytesView::ReadAt(uint64_t offset, void* buffer, DWORD length, DWORD& got) {
  got = 0;
  if (offset >= m_length) return true;
  got = static_cast<DWORD>(std::min<uint64_t>(length, m_length - offset));
  std::memcpy(buffer, m_bytes + offset, got);
  return true;
}

bool MemberBuffers::Grow(Level& level, size_t used, size_t limit) {
  // Doubling keeps the copying low: with a limit of 900 KiB the capacities are 256, 512 and 900
  // KiB.
  const size_t capacity = std::min(limit, std::max(kFirstCapacity, level.capacity * 2));
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[capacity]);
  if (!bytes) return false;
  if (used) std::memcpy(bytes.get(), level.bytes.get(), used);
  level.bytes = std::move(bytes);
  level.capacity = capacity;
  return true;
}

bool MemberBuffers::Read(int index, ChunkSource& chunks, size_t limit, size_t& length, bool& ended) {
  // Levels out of range share the nearest buffer: -1 uses 0 and 7 uses 3.
  Level& level = m_levels[std::min(std::max(index, 0), kLevels - 1)];
  length = 0;
  ended = false;
  while (length < limit) {
    if (length == level.capacity && !Grow(level, length, limit)) return false;
    DWORD got = 0;
    const DWORD room = static_cast<DWORD>(std::min<size_t>(level.capacity - length, MAXDWORD));
    if (!chunks.Next(level.bytes.get() + length, room, got)) return false;
    if (got == 0) {
      ended = true;
      return true;
    }
    length += got;
  }
  return true;  // full: what follows is read on from `chunks`
}

void MemberBuffers::Release() {
  for (Level& level : m_levels) {
    level.bytes.reset();
    level.capacity = 0;
  }
}

}  // namespace scanengine
