// A zip archive read through minizip from any RandomSource (an open file or bytes in memory).
#pragma once

#include <minizip/unzip.h>

#include <cstdint>
#include <string>

#include "ByteSource.h"

namespace scanengine {

struct ZipEntry {
  std::wstring name;
  uint64_t size = 0;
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
  class EntryData : public ChunkSource {
   public:
    explicit EntryData(unzFile& zip) : m_zip(zip) {}
    bool Next(void* buffer, DWORD capacity, DWORD& got) override;

   private:
    unzFile& m_zip;
  };

  unzFile m_zip = nullptr;
  bool m_entryOpen = false;
  EntryData m_data{m_zip};
};

}  // namespace scanengine
