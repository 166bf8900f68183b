// ZBBlockArray: entries of one fixed size kept in 128 KB blocks that are allocated when first
// touched, up to 1,048,576 entries; the signer cache's sorted store.
#pragma once

#include <windows.h>

#include <new>
#include <utility>

#include "ZBErrObj.h"

template <class T>
class ZBBlockArray {
 public:
  static constexpr DWORD kCapacity = 0x100000;
  static constexpr DWORD kPerBlock = 131072 / sizeof(T);
  static constexpr DWORD kBlocks = (kCapacity + kPerBlock - 1) / kPerBlock;

  ZBBlockArray() = default;
  ZBBlockArray(const ZBBlockArray&) = delete;
  ZBBlockArray& operator=(const ZBBlockArray&) = delete;
  ~ZBBlockArray() {
    if (!m_table) return;
    for (DWORD i = 0; i < kBlocks; ++i) delete m_table[i];
    delete[] m_table;
  }

  // The entry at `index`, its block allocated as needed; raises out-of-memory beyond the
  // capacity or when an allocation fails.
  T& At(DWORD index) {
    const DWORD block = index / kPerBlock;
    if (block >= kBlocks) ZB_THROW_OOM();
    if (!m_table) {
      m_table = new (std::nothrow) Block*[kBlocks]();
      if (!m_table) ZB_THROW_OOM();
    }
    if (!m_table[block]) {
      m_table[block] = new (std::nothrow) Block();
      if (!m_table[block]) ZB_THROW_OOM();
    }
    if (static_cast<LONG>(index) > m_highest) m_highest = static_cast<LONG>(index);
    return m_table[block]->entries[index % kPerBlock];
  }

  // Moves the entries from `position` on up by `count`, leaving empty entries in the gap.
  void InsertGap(DWORD position, DWORD count) {
    if (count == 0 || !m_table || static_cast<LONG>(position) > m_highest) return;
    const DWORD highest = static_cast<DWORD>(m_highest);
    At(highest + count);
    for (DWORD i = highest + 1; i-- > position;) At(i + count) = std::move(At(i));
    for (DWORD i = position; i < position + count; ++i) At(i) = T();
  }

  // Halving search of `key` among the first `used` entries (ordered by `compare`, which
  // answers <0, 0, >0 for entry against key): true and the equal entry's position on a hit,
  // false and the position where the key belongs on a miss.
  template <class Key, class Compare>
  bool Find(DWORD used, const Key& key, Compare compare, DWORD* position) {
    DWORD low = 0, high = used;
    while (low < high) {
      const DWORD mid = low + (high - low) / 2;
      const int c = compare(At(mid), key);
      if (c == 0) {
        *position = mid;
        return true;
      }
      if (c < 0)
        low = mid + 1;
      else
        high = mid;
    }
    *position = low;
    return false;
  }

 private:
  struct Block {
    DWORD count = kPerBlock;
    T entries[kPerBlock];
  };

  Block** m_table = nullptr;
  LONG m_highest = -1;  // the highest index ever touched
};
