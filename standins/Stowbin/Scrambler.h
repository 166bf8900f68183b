// The keystream that scrambles an item's compressed content, so that what lies in the store is
// neither recognised by a scanner again nor runnable. It hides the content from tools, not from
// people: the seed is kept in the item's header.
#pragma once

#include <windows.h>

#include <cstddef>

class Scrambler {
 public:
  explicit Scrambler(DWORD seed) : m_state(seed != 0 ? seed : 0x9E3779B9u) {}

  // Scrambling and unscrambling are the same operation.
  void Apply(BYTE* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      if (m_used == 4) Next();
      data[i] ^= static_cast<BYTE>(m_word >> (8 * m_used++));
    }
  }

 private:
  void Next() {  // xorshift32
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    m_word = m_state;
    m_used = 0;
  }

  DWORD m_state;
  DWORD m_word = 0;
  unsigned m_used = 4;
};
