#include "IOVec.h"

#include <cstring>
#include <new>

CIOVec::CIOVec() : m_data(m_inline), m_size(0), m_capacity(kInline) {}

CIOVec::~CIOVec() {
  if (m_data != m_inline) delete[] m_data;
}

bool CIOVec::Reserve(uint32_t size) {
  if (size <= m_capacity) return true;
  uint64_t capacity = m_capacity;
  while (capacity < size) capacity *= 2;
  if (capacity >= UINT32_MAX) return false;
  uint8_t* block = new (std::nothrow) uint8_t[capacity + 1];
  if (!block) return false;
  std::memcpy(block, m_data, m_size);
  if (m_data != m_inline) delete[] m_data;
  m_data = block;
  m_capacity = static_cast<uint32_t>(capacity);
  return true;
}

bool CIOVec::Append(const void* data, uint32_t length) {
  if (length == 0) return true;
  if (static_cast<uint64_t>(m_size) + length > UINT32_MAX / 2 || !Reserve(m_size + length))
    return false;
  std::memcpy(m_data + m_size, data, length);
  m_size += length;
  return true;
}

void CIOVec::SetSize(uint32_t size) { m_size = size <= m_capacity ? size : m_capacity; }

void CIOVec::Consume(uint32_t count) {
  if (count >= m_size) {
    m_size = 0;
    return;
  }
  std::memmove(m_data, m_data + count, m_size - count);
  m_size -= count;
}
