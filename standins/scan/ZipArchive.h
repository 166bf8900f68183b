// A zip archive read through minizip from any RandomSource (an open file or bytes in memory).
// A member is read by what it holds: its stored bytes, or what its deflate stream expands to,
// whatever sizes the directory declares for it.
#pragma once

#include <minizip/unzip.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ByteSource.h"

namespace scanengine {

struct ZipEntry {
  std::wstring name;
  uint64_t size = 0;  // as the directory declares it
  bool encrypted = false;
  bool directory = false;
};

class ZipArchive {
 public:
  explicit ZipArchive(RandomSource& source);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  bool IsOpen() const { return m_zip != nullptr; }
  // Moves to the first or the next entry; false at the end or when the directory is damaged.
  bool First() { return unzGoToFirstFile(m_zip) == UNZ_OK; }
  bool Next() { return unzGoToNextFile(m_zip) == UNZ_OK; }
  bool Current(ZipEntry& entry);
  // Opens the current entry's data (password null when it has none) and reads it in pieces.
  bool Open(const char* password);
  ChunkSource& Data() { return m_data; }
  void Close();

 private:
  // The member's bytes: stored ones as they are, deflated ones expanded until their stream ends
  // (or its bytes run out).
  class EntryData : public ChunkSource {
   public:
    explicit EntryData(unzFile& zip) : m_zip(zip) {}
    ~EntryData() override { End(); }
    EntryData(const EntryData&) = delete;
    EntryData& operator=(const EntryData&) = delete;
    bool Begin(int method);
    void End();
    bool Next(void* buffer, DWORD capacity, DWORD& got) override;

   private:
    bool Inflate(void* buffer, DWORD capacity, DWORD& got);

    static constexpr DWORD kInputBytes = 64 * 1024;
    unzFile& m_zip;
    bool m_deflated = false;
    bool m_streamOpen = false;
    bool m_ended = false;
    z_stream m_stream{};
    std::unique_ptr<Bytef[]> m_input;
  };

  unzFile m_zip = nullptr;
  bool m_entryOpen = false;
  EntryData m_data{m_zip};
};

}  // namespace scanengine
