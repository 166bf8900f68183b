/*
 * Converts the list of records to one flat file image and back, always as a whole: a change means
 * reading all records, altering the list and writing everything again. Nothing here locks, so
 * StowStore holds its mutex across that sequence. The name check is shared with the item files,
 * whose paths are built from store names.
 */
#include "StoreIndex.h"

#include <zlib.h>

#include <cstring>

#include "FileContent.h"
#include "StoreSecurity.h"

namespace {

constexpr DWORD kIndexMagic = 0x58495A51;  // "QZIX"
constexpr DWORD kIndexVersion = 1;

// Header and entries are copied to disk as raw memory, so their layout is the file format;
// recordSize rejects an index whose records have another size.
struct IndexHeader {
  DWORD magic;
  DWORD version;
  DWORD recordSize;
  DWORD reserved;
};

struct IndexEntry {
  QuarantineRecord record;
  DWORD crc;
};

DWORD RecordCrc(const QuarantineRecord& record) {
  return static_cast<DWORD>(
      crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(&record), sizeof(record)));
}

}  // namespace

std::wstring IndexPath(const std::wstring& folder) { return folder + L"\\index.dat"; }

bool IsStoreName(const wchar_t* name) {
  if (name == nullptr || name[0] != L'Z' || name[1] != L'Q') return false;
  // A shorter name fails at its terminator, which is no hex digit, so nothing behind it is read.
  // "ZQ0000000100ABCDEF" passes with its terminator at index 18.
  for (int i = 2; i < 18; ++i) {
    const wchar_t c = name[i];
    if (!((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F'))) return false;
  }
  return name[18] == L'\0';
}

bool ReadStoreIndex(const std::wstring& folder, std::vector<QuarantineRecord>& records) {
  records.clear();
  std::string content;
  const size_t maxBytes = sizeof(IndexHeader) + kMaxStoreItems * sizeof(IndexEntry);
  if (!ReadFileContent(IndexPath(folder), maxBytes, content)) {
    const DWORD error = GetLastError();
    // Only a missing index counts as an empty store. Were other errors taken so, the next Add
    // would replace the index with a single entry.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  if (content.empty()) return true;  // cut before its header was written
  IndexHeader header{};
  if (content.size() < sizeof(header)) return true;
  std::memcpy(&header, content.data(), sizeof(header));
  if (header.magic != kIndexMagic || header.version != kIndexVersion ||
      header.recordSize != sizeof(QuarantineRecord)) {
    SetLastError(ERROR_FILE_CORRUPT);
    return false;
  }
  // Entries of fixed size: a cut one at the end is left out, a damaged one in the middle skipped.
  for (size_t at = sizeof(header); at + sizeof(IndexEntry) <= content.size();
       at += sizeof(IndexEntry)) {
    IndexEntry entry;
    std::memcpy(&entry, content.data() + at, sizeof(entry));
    // The CRC shows only that the bytes are unchanged; the name is checked too because callers
    // build paths from it.
    if (entry.crc == RecordCrc(entry.record) && IsStoreName(entry.record.szStoreName))
      records.push_back(entry.record);
  }
  return true;
}

bool WriteStoreIndex(const std::wstring& folder, const std::vector<QuarantineRecord>& records) {
  std::string content(sizeof(IndexHeader) + records.size() * sizeof(IndexEntry), '\0');
  const IndexHeader header = {kIndexMagic, kIndexVersion, sizeof(QuarantineRecord), 0};
  std::memcpy(&content[0], &header, sizeof(header));
  size_t at = sizeof(header);
  for (const QuarantineRecord& record : records) {
    const IndexEntry entry = {record, RecordCrc(record)};
    std::memcpy(&content[at], &entry, sizeof(entry));
    at += sizeof(entry);
  }
  // The attributes hold a bare pointer into this descriptor, so it must live until the replacement
  // is done.
  SecurityDescriptor descriptor = IndexFileSecurity();
  if (!descriptor) return false;
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.get(), FALSE};
  return ReplaceFileContent(IndexPath(folder), content.data(), content.size(), &attributes);
}
