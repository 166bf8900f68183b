#pragma once
// A growable byte buffer that keeps up to 1024 bytes inside itself and moves to a heap block
// (doubling its capacity) only for larger contents.
#include <cstdint>

class CIOVec {
 public:
  CIOVec();
  virtual ~CIOVec();
  CIOVec(const CIOVec&) = delete;
  CIOVec& operator=(const CIOVec&) = delete;

  uint8_t* Data() { return m_data; }
  const uint8_t* Data() const { return m_data; }
  uint32_t Size() const { return m_size; }
  uint32_t Capacity() const { return m_capacity; }

  // Makes room for `size` bytes in all; false (contents kept) when memory runs out.
  bool Reserve(uint32_t size);
  // Appends `length` bytes; false (nothing appended) when the buffer cannot grow.
  bool Append(const void* data, uint32_t length);
  // Sets the used size after bytes were written into the free part (at most the capacity).
  void SetSize(uint32_t size);
  // Drops `count` bytes from the front, moving the rest down.
  void Consume(uint32_t count);
  void Clear() { m_size = 0; }

 private:
  static constexpr uint32_t kInline = 1024;
  uint8_t m_inline[kInline];
  uint8_t* m_data;
  uint32_t m_size;
  uint32_t m_capacity;
};
