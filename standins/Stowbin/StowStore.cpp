#include "StowStore.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "BoundedText.h"
#include "FileByHandle.h"
#include "FileContent.h"
#include "ItemFile.h"
#include "PipeSecurity.h"
#include "StoreIndex.h"
#include "StoreSecurity.h"

namespace {

constexpr size_t kMaxFolderChars = MAX_PATH - 40;  // room for the index and item names inside

bool IsAbsolutePath(const wchar_t* path) {
  return (std::iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\') ||
         (path[0] == L'\\' && path[1] == L'\\');
}

// Texts that callers hand over are taken only when they end within the length given.
bool IsBoundedText(const wchar_t* text, size_t maxChars) {
  return text != nullptr && text[0] != L'\0' && wcsnlen(text, maxChars) < maxChars;
}

std::wstring FullPath(const wchar_t* path) {
  wchar_t buffer[MAX_PATH];
  const DWORD length = GetFullPathNameW(path, MAX_PATH, buffer, nullptr);
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  std::wstring full(buffer, length);
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  return full;
}

// One store folder, one mutex for every process: the name carries the folder's CRC.
std::wstring MutexName(const std::wstring& folder) {
  std::wstring upper(folder);
  CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
  const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(upper.data()),
                          static_cast<uInt>(upper.size() * sizeof(wchar_t)));
  wchar_t name[64];
  swprintf(name, 64, L"Global\\ZynStowbin.%08lX", crc);
  return name;
}

ZynKernelHandle CreateStoreMutex(const std::wstring& folder) {
  SecurityDescriptor descriptor = StoreMutexSecurity();
  if (!descriptor) return ZynKernelHandle();
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.get(), FALSE};
  return ZynKernelHandle(CreateMutexW(&attributes, FALSE, MutexName(folder).c_str()));
}

// The folders of `path` that exist, from its root down: none may be a reparse point that a user
// could have made (one the system made, such as the old profile folders' junctions, is taken).
bool HasNoUserLinkOnTheWay(const std::wstring& path) {
  for (size_t slash = path.find(L'\\', 3); slash != std::wstring::npos; slash = path.find(L'\\', slash + 1)) {
    const std::wstring folder = path.substr(0, slash);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;  // made anew below what was checked
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    const ZynKernelHandle link(CreateFileW(folder.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!link || !IsOwnedByPrivilegedAccount(link.Get(), SE_FILE_OBJECT)) return false;
  }
  return true;
}

// The destination as the system names it once its folder exists: the folder's own name after the
// links the system made, then the file name.
std::wstring ResolvedDestination(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'\\');
  const std::wstring folder = path.substr(0, slash == 2 ? 3 : slash);
  const ZynKernelHandle opened(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!opened) return std::wstring();
  std::wstring resolved = filebyhandle::FinalPath(opened.Get());
  if (resolved.empty()) return path;  // before NT 6 the system cannot tell: the folders were checked
  if (resolved.back() != L'\\') resolved += L'\\';
  return resolved + path.substr(slash + 1);
}

bool EnsureFolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash < 3) return true;
  const std::wstring folder = path.substr(0, slash);
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return EnsureFolderOf(folder) &&
         (CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
}

void DeleteMatching(const std::wstring& folder, const std::wstring& pattern) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    DeleteFileW((folder + L"\\" + found.cFileName).c_str());
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

// The store names of the complete item files in the folder.
std::vector<std::wstring> ItemFileNames(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(ItemPattern(folder).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring name(found.cFileName);
    if (name.size() == 22 && name.compare(18, 4, L".qit") == 0) {
      name.resize(18);
      if (IsStoreName(name.c_str())) names.push_back(name);
    }
  } while (FindNextFileW(find, &found) && names.size() < kMaxStoreItems);
  FindClose(find);
  return names;
}

bool ItemFileExists(const std::wstring& folder, const QuarantineRecord& record) {
  return GetFileAttributesW(ItemPath(folder, record.szStoreName).c_str()) !=
         INVALID_FILE_ATTRIBUTES;
}

}  // namespace

// Holds the store's mutex; a mutex left by a process that died holding it is taken over, which
// is safe because the index on disk is always whole.
class StowStore::Lock {
 public:
  explicit Lock(HANDLE mutex) : m_mutex(mutex) {
    const DWORD result = WaitForSingleObject(mutex, INFINITE);
    m_held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
  }
  ~Lock() {
    const DWORD error = GetLastError();  // what failed under the lock is what the caller hears
    if (m_held) ReleaseMutex(m_mutex);
    SetLastError(error);
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  bool held() const { return m_held; }

 private:
  HANDLE m_mutex;
  bool m_held;
};

template <typename Change>
bool StowStore::ChangeItem(const wchar_t* storeName, Change change) {
  if (!IsStoreName(storeName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!CheckWritable()) return false;
  Lock lock(m_mutex.Get());
  std::vector<QuarantineRecord> records;
  if (!lock.held() || !ReadStoreIndex(m_folder, records)) return false;
  const auto item = FindItem(records, storeName);
  if (item == records.end()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  return change(records, item);
}

std::shared_ptr<StowStore> StowStore::Open(const wchar_t* folder) {
  if (!IsBoundedText(folder, MAX_PATH)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::wstring full = FullPath(folder);
  if (full.empty() || full.size() > kMaxFolderChars) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  std::shared_ptr<StowStore> store(new StowStore(std::move(full)));
  if (!store->CheckFolder()) return nullptr;
  // Only a caller that may take the store's mutex and protect its folder may change it.
  store->m_mutex = CreateStoreMutex(store->m_folder);
  if (store->m_mutex && ApplyStoreFolderSecurity(store->m_folder) != ERROR_SUCCESS)
    store->m_mutex.Reset();
  if (store->IsWritable()) store->Reconcile();
  return store;
}

bool StowStore::CheckFolder() const {
  const DWORD attributes = GetFileAttributesW(m_folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    SetLastError(ERROR_DIRECTORY);
    return false;
  }
  // A junction or link would let the store's writes land wherever it points.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return false;
  }
  return true;
}

bool StowStore::CheckWritable() const {
  if (!IsWritable()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  return CheckFolder();
}

// Brings the index in line with the item files after a crash: entries whose file is gone are
// dropped, complete item files that the index lost are listed again, partial files removed.
void StowStore::Reconcile() {
  Lock lock(m_mutex.Get());
  if (!lock.held()) return;
  DeleteMatching(m_folder, PartialItemPattern(m_folder));
  DeleteFileW(ReplacementPath(IndexPath(m_folder)).c_str());
  std::vector<QuarantineRecord> records;
  if (!ReadStoreIndex(m_folder, records)) records.clear();  // rebuilt from the items below
  const size_t listed = records.size();
  records.erase(std::remove_if(records.begin(), records.end(),
                               [this](const QuarantineRecord& record) {
                                 return !ItemFileExists(m_folder, record);
                               }),
                records.end());
  bool changed = records.size() != listed;
  for (const std::wstring& name : ItemFileNames(m_folder)) {
    QuarantineRecord record;
    if (FindItem(records, name.c_str()) != records.end() ||
        !ReadItemRecord(ItemPath(m_folder, name.c_str()), record) ||
        std::wcscmp(record.szStoreName, name.c_str()) != 0)
      continue;
    records.push_back(record);
    changed = true;
  }
  if (!changed) return;
  std::stable_sort(records.begin(), records.end(),
                   [](const QuarantineRecord& a, const QuarantineRecord& b) {
                     return a.dwNumber1 < b.dwNumber1;
                   });
  WriteStoreIndex(m_folder, records);
}

std::vector<QuarantineRecord>::iterator StowStore::FindItem(std::vector<QuarantineRecord>& records,
                                                            const wchar_t* storeName) {
  return std::find_if(records.begin(), records.end(), [storeName](const QuarantineRecord& record) {
    return std::wcscmp(record.szStoreName, storeName) == 0;
  });
}

bool StowStore::Add(QuarantineRecord& record) {
  if (!CheckWritable()) return false;
  QuarantineRecord named{};
  CopyBoundedText(named.szFormerPath, record.szFormerPath);
  ZynKernelHandle source(
      CreateFileW(named.szFormerPath, GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  return source && AddFrom(record, source.Get());
}

bool StowStore::AddFrom(QuarantineRecord& record, HANDLE source) {
  if (!CheckWritable()) return false;
  QuarantineRecord item{};
  CopyBoundedText(item.szFormerPath, record.szFormerPath);
  CopyBoundedText(item.szSource, record.szSource);
  CopyBoundedText(item.szThreat, record.szThreat);
  BY_HANDLE_FILE_INFORMATION information;
  const LARGE_INTEGER start = {};
  if (!GetFileInformationByHandle(source, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !SetFilePointerEx(source, start, nullptr, FILE_BEGIN)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  item.dwNumber3 = information.dwFileAttributes;

  Lock lock(m_mutex.Get());
  std::vector<QuarantineRecord> records;
  if (!lock.held() || !ReadStoreIndex(m_folder, records)) return false;
  if (records.size() >= kMaxStoreItems) {
    SetLastError(ERROR_DISK_FULL);
    return false;
  }
  for (const QuarantineRecord& other : records)
    item.dwNumber1 = std::max(item.dwNumber1, other.dwNumber1);
  ++item.dwNumber1;
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  swprintf(item.szStoreName, kQuarantineTextChars, L"ZQ%08lX%08lX", item.dwNumber1,
           counter.LowPart ^ GetTickCount());
  GetLocalTime(&item.stTime);
  if (!WriteItem(m_folder, source, item)) return false;
  records.push_back(item);
  if (!WriteStoreIndex(m_folder, records)) {
    const DWORD error = GetLastError();
    DeleteFileW(ItemPath(m_folder, item.szStoreName).c_str());
    SetLastError(error);
    return false;
  }
  const size_t storeFields = offsetof(QuarantineRecord, szFormerPath);
  std::memcpy(&record, &item, storeFields);
  std::wmemcpy(record.szStoreName, item.szStoreName, kQuarantineTextChars);
  return true;
}

bool StowStore::Restore(const wchar_t* storeName, const wchar_t* destination) {
  if (!IsBoundedText(destination, MAX_PATH) || !IsAbsolutePath(destination)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const std::wstring asked(destination);
  if (!HasNoUserLinkOnTheWay(asked)) {
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return false;
  }
  return ChangeItem(storeName, [&](std::vector<QuarantineRecord>& records,
                                   std::vector<QuarantineRecord>::iterator item) {
    if (!EnsureFolderOf(asked)) return false;
    const std::wstring target = ResolvedDestination(asked);
    if (target.empty() || !HasNoUserLinkOnTheWay(target)) {
      SetLastError(ERROR_CANT_ACCESS_FILE);
      return false;
    }
    if (!RestoreItemContent(m_folder, *item, target)) return false;
    DeleteFileW(ItemPath(m_folder, storeName).c_str());
    records.erase(item);
    WriteStoreIndex(m_folder, records);  // an entry left behind is dropped at the next open
    return true;
  });
}

bool StowStore::Delete(const wchar_t* storeName) {
  return ChangeItem(storeName, [&](std::vector<QuarantineRecord>& records,
                                   std::vector<QuarantineRecord>::iterator item) {
    // The content goes first: an index entry without its file is dropped at the next open,
    // while a file without its entry would come back.
    const std::wstring path = ItemPath(m_folder, storeName);
    if (!DeleteFileW(path.c_str()) && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
      return false;
    records.erase(item);
    return WriteStoreIndex(m_folder, records);
  });
}

bool StowStore::Snapshot(std::vector<QuarantineRecord>& records) const {
  return CheckFolder() && ReadStoreIndex(m_folder, records);
}
