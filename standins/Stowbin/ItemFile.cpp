#include "ItemFile.h"

#include <zlib.h>

#include <cstring>

#include "FileByHandle.h"
#include "ZynHandle.h"
#include "ItemCodec.h"
#include "StoreIndex.h"

namespace {

constexpr DWORD kItemMagic = 0x54495A51;  // "QZIT"
constexpr DWORD kItemVersion = 1;

struct ItemHeader {
  DWORD magic;
  DWORD version;
  DWORD seed;
  DWORD contentCrc;
  ULONGLONG originalSize;
  ULONGLONG packedSize;
  QuarantineRecord record;
  DWORD headerCrc;  // of everything above
};

constexpr int kPartialNames = 100;

// A new file under the first free partial name: CREATE_NEW makes sure that nothing already there
// (a link placed under the name, say) is written through or removed, and the file is taken only
// when the system names it as asked (no folder on the way was a link). `path` receives its name.
ZynKernelHandle CreatePartial(const std::wstring& base, std::wstring& path) {
  for (int attempt = 0; attempt < kPartialNames; ++attempt) {
    path = attempt == 0 ? base : base + std::to_wstring(attempt);
    ZynKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return file;
    }
    if (filebyhandle::IsNamed(file.Get(), path)) return file;
    filebyhandle::MarkForDeletion(file.Get());
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return ZynKernelHandle();
  }
  SetLastError(ERROR_FILE_EXISTS);
  return ZynKernelHandle();
}

ZynKernelHandle OpenForReading(const std::wstring& path) {
  return ZynKernelHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

DWORD HeaderCrc(const ItemHeader& header) {
  return static_cast<DWORD>(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(&header),
                                  offsetof(ItemHeader, headerCrc)));
}

bool WriteHeader(HANDLE file, const ItemHeader& header) {
  DWORD written = 0;
  return SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 &&
         WriteFile(file, &header, sizeof(header), &written, nullptr) && written == sizeof(header);
}

bool ReadHeader(HANDLE file, ItemHeader& header) {
  DWORD read = 0;
  if (!ReadFile(file, &header, sizeof(header), &read, nullptr)) return false;
  if (read != sizeof(header) || header.magic != kItemMagic || header.version != kItemVersion ||
      header.headerCrc != HeaderCrc(header) || !IsStoreName(header.record.szStoreName)) {
    SetLastError(ERROR_FILE_CORRUPT);
    return false;
  }
  return true;
}

DWORD NewSeed(const QuarantineRecord& record) {
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  return counter.LowPart ^ (record.dwNumber1 * 0x9E3779B1u) ^ GetCurrentProcessId();
}

// Runs the writer on a new file under a temporary name and gives it the final name (never over
// an existing file) when it succeeded, all through the one handle; the file is removed through it
// otherwise, and also when it did not end up under the final name.
template <typename Writer>
bool WriteThenRename(const std::wstring& partialBase, const std::wstring& final, Writer writer) {
  std::wstring partial;
  ZynKernelHandle file = CreatePartial(partialBase, partial);
  if (!file) return false;
  if (writer(file.Get()) && FlushFileBuffers(file.Get()) && filebyhandle::Rename(file.Get(), final)) {
    if (filebyhandle::IsNamed(file.Get(), final)) return true;
    SetLastError(ERROR_CANT_ACCESS_FILE);
  }
  const DWORD error = GetLastError();
  filebyhandle::MarkForDeletion(file.Get());
  SetLastError(error);
  return false;
}

}  // namespace

std::wstring ItemPath(const std::wstring& folder, const wchar_t* storeName) {
  return folder + L"\\" + storeName + L".qit";
}

std::wstring PartialItemPattern(const std::wstring& folder) { return folder + L"\\*.qit.part*"; }
std::wstring ItemPattern(const std::wstring& folder) { return folder + L"\\*.qit"; }

bool WriteItem(const std::wstring& folder, HANDLE source, QuarantineRecord& record) {
  const std::wstring final = ItemPath(folder, record.szStoreName);
  return WriteThenRename(final + L".part", final, [&](HANDLE file) {
    ItemHeader header{};
    header.magic = kItemMagic;
    header.version = kItemVersion;
    header.seed = NewSeed(record);
    if (!WriteHeader(file, header)) return false;  // room for the header, written at the end
    PackedContent packed;
    if (!PackContent(source, file, header.seed, packed)) return false;
    std::memcpy(record.storeData, &packed.originalSize, sizeof(record.storeData));
    record.dwNumber2 = packed.crc;
    header.contentCrc = packed.crc;
    header.originalSize = packed.originalSize;
    header.packedSize = packed.packedSize;
    header.record = record;
    header.headerCrc = HeaderCrc(header);
    return WriteHeader(file, header);
  });
}

bool ReadItemRecord(const std::wstring& itemPath, QuarantineRecord& record) {
  ZynKernelHandle file = OpenForReading(itemPath);
  ItemHeader header;
  if (!file || !ReadHeader(file.Get(), header)) return false;
  record = header.record;
  return true;
}

bool RestoreItemContent(const std::wstring& folder, const QuarantineRecord& record,
                        const std::wstring& destination) {
  ZynKernelHandle item = OpenForReading(ItemPath(folder, record.szStoreName));
  ItemHeader header;
  if (!item || !ReadHeader(item.Get(), header)) return false;
  if (std::wcscmp(header.record.szStoreName, record.szStoreName) != 0) {
    SetLastError(ERROR_FILE_CORRUPT);
    return false;
  }
  PackedContent packed;
  packed.originalSize = header.originalSize;
  packed.packedSize = header.packedSize;
  packed.crc = header.contentCrc;
  // Never over an existing file: one that appeared at the destination meanwhile is kept. The
  // attributes the file had come back with it (through the handle, before it takes its name).
  const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
  const DWORD attributes = record.dwNumber3 == INVALID_FILE_ATTRIBUTES ? 0 : record.dwNumber3 & kept;
  return WriteThenRename(destination + L".qit.part", destination, [&](HANDLE file) {
    return UnpackContent(item.Get(), file, header.seed, packed) &&
           (attributes == 0 || filebyhandle::SetAttributes(file, attributes));
  });
}
