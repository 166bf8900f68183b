// What the engine reads an object from: random access over an open file (through the caller's
// handle, without moving its file pointer) or over bytes in memory, and sequential chunks.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace scanengine {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual uint64_t Size() const = 0;
  // Reads up to length bytes at offset; got 0 at the end. False on a read error.
  virtual bool ReadAt(uint64_t offset, void* buffer, DWORD length, DWORD& got) = 0;
};

// Reads an open file in order with plain reads. A handle of the caller's has its file pointer put
// back at the end; one opened for overlapped reads (which refuses plain ones) is read with explicit
// offsets, the reads carrying no event of their own (a pending read is awaited on the handle).
// Plain reads are the cheap ones: a read at an explicit offset costs the system a completion
// check on every read.
class HandleSource : public RandomSource {
 public:
  enum class Owner { kCaller, kEngine };
  // Throws the engine's exception when the size is unreadable.
  explicit HandleSource(HANDLE file, Owner owner = Owner::kCaller);
  ~HandleSource() override;
  HandleSource(const HandleSource&) = delete;
  HandleSource& operator=(const HandleSource&) = delete;
  uint64_t Size() const override { return m_size; }
  bool ReadAt(uint64_t offset, void* buffer, DWORD length, DWORD& got) override;

 private:
  bool ReadAtOffset(uint64_t offset, void* buffer, DWORD length, DWORD& got);
  bool ReadInOrder(uint64_t offset, void* buffer, DWORD length, DWORD& got);

  HANDLE m_file;
  uint64_t m_size = 0;
  uint64_t m_next = 0;  // the file pointer while reading in order
  bool m_overlapped = false;
  LARGE_INTEGER m_pointer{};
  bool m_pointerKnown = false;
};

class MemorySource : public RandomSource {
 public:
  explicit MemorySource(std::string bytes) : m_bytes(std::move(bytes)) {}
  uint64_t Size() const override { return m_bytes.size(); }
  bool ReadAt(uint64_t offset, void* buffer, DWORD length, DWORD& got) override;

 private:
  std::string m_bytes;
};

// Consecutive pieces of an object.
class ChunkSource {
 public:
  virtual ~ChunkSource() = default;
  // got 0 at the end; false on a read error.
  virtual bool Next(void* buffer, DWORD capacity, DWORD& got) = 0;
};

class RandomChunks : public ChunkSource {
 public:
  explicit RandomChunks(RandomSource& source) : m_source(source) {}
  bool Next(void* buffer, DWORD capacity, DWORD& got) override {
    if (!m_source.ReadAt(m_offset, buffer, capacity, got)) return false;
    m_offset += got;
    return true;
  }

 private:
  RandomSource& m_source;
  uint64_t m_offset = 0;
};

// Opens a file to scan (read, every sharing mode); throws the engine's exception on failure.
HANDLE OpenForScan(const std::wstring& path);

}  // namespace scanengine
