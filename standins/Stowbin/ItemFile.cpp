#include "ItemFile.h"

#include <zlib.h>

#include <cstring>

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

// A file of ours left behind under the partial name is removed first; CREATE_NEW then makes sure
// that nothing (a link placed there, say) is written through.
ZynKernelHandle CreatePartial(const std::wstring& path) {
  DeleteFileW(path.c_str());
  return ZynKernelHandle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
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

// Runs the writer on a new file under a temporary name and renames it to the final name when it
// succeeded; removes the temporary file otherwise.
template <typename Writer>
bool WriteThenRename(const std::wstring& partial, const std::wstring& final, DWORD moveFlags,
                     Writer writer) {
  bool ok = false;
  {
    ZynKernelHandle file = CreatePartial(partial);
    if (!file) return false;
    ok = writer(file.Get()) && FlushFileBuffers(file.Get());
  }
  if (ok && MoveFileExW(partial.c_str(), final.c_str(), moveFlags)) return true;
  const DWORD error = GetLastError();
  DeleteFileW(partial.c_str());
  SetLastError(error);
  return false;
}

}  // namespace

std::wstring ItemPath(const std::wstring& folder, const wchar_t* storeName) {
  return folder + L"\\" + storeName + L".qit";
}

std::wstring PartialItemPattern(const std::wstring& folder) { return folder + L"\\*.qit.part"; }
std::wstring ItemPattern(const std::wstring& folder) { return folder + L"\\*.qit"; }

bool WriteItem(const std::wstring& folder, HANDLE source, QuarantineRecord& record) {
  const std::wstring final = ItemPath(folder, record.szStoreName);
  return WriteThenRename(final + L".part", final, MOVEFILE_WRITE_THROUGH, [&](HANDLE file) {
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
  // No MOVEFILE_REPLACE_EXISTING: a file that appeared at the destination meanwhile is kept.
  return WriteThenRename(destination + L".qit.part", destination, MOVEFILE_WRITE_THROUGH,
                         [&](HANDLE file) {
                           return UnpackContent(item.Get(), file, header.seed, packed);
                         });
}
