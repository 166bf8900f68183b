// wlist.dll, the maker's white-list cache and cloud query. Each cache handle is one WhiteCache;
// the cloud server is configured in wlist.ini beside the library ([Cloud] Url=http://host:port/
// path). A judge handle answers whether a detection is a false alarm.
#include <windows.h>

#include <cwchar>

#include "ExportGuard.h"
#include "FalseAlarmJudge.h"
#include "HandleTable.h"
#include "WListApi.h"
#include "WhiteCache.h"

namespace {

// Turns the flat exported functions into calls on shared objects. Two tables, one for caches and
// one for judges, map the DWORD handles to them. Each export runs its body inside Guarded, with
// zero or FALSE as the result to fall back on, looks its handle up and passes the call on. The
// shared pointer from the lookup keeps a cache alive until the call ends, even if another thread
// closes the handle meanwhile.
constexpr DWORD kJudgeVersion = 1;

// Holds no state: a judge only has to be in the table, so that calls can tell an open handle from
// a closed one.
struct Judge {};

// Built on the first call, which C++ makes happen once even when several threads arrive together.
HandleTable<WhiteCache>& Caches() {
  static HandleTable<WhiteCache> caches;
  return caches;
}

HandleTable<Judge>& Judges() {
  static HandleTable<Judge> judges;
  return judges;
}

// Sets the last error for an unknown handle, so the exports that use it only have to return their
// failure value.
std::shared_ptr<WhiteCache> FindCache(DWORD handle) {
  std::shared_ptr<WhiteCache> cache = Caches().Find(handle);
  if (!cache) SetLastError(ERROR_INVALID_HANDLE);
  return cache;
}

std::wstring ConfiguredCloudUrl() {
  HMODULE self = nullptr;
  wchar_t path[MAX_PATH];
  // The address of a function in this library finds the library's own module, not the program that
  // loaded it. The reference count stays as it was, so the lookup does not keep the library
  // loaded.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&ConfiguredCloudUrl), &self))
    return std::wstring();
  const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
  // A length equal to the buffer's size means the path was cut off, and no address is better than
  // one from a wrong folder.
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  std::wstring ini(path, length);
  // Replaces all that follows the last backslash: C:\app\wlist.dll becomes C:\app\wlist.ini.
  ini.replace(ini.find_last_of(L'\\') + 1, std::wstring::npos, L"wlist.ini");
  wchar_t url[512];
  GetPrivateProfileStringW(L"Cloud", L"Url", L"", url, 512, ini.c_str());
  return url;
}

}  // namespace

extern "C" {

DWORD WINAPI AVCacheCreate(const WListCacheCreateBlock* block) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    if (block == nullptr) return 0;
    std::shared_ptr<WhiteCache> cache = WhiteCache::Create(*block, ConfiguredCloudUrl());
    return cache ? Caches().Add(std::move(cache)) : 0;
  });
}

BOOL WINAPI AVCacheClose(DWORD handle) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // Taken out of the table first, so that no new call can find the cache while Close ends the
    // work in progress.
    std::shared_ptr<WhiteCache> cache = Caches().Remove(handle);
    if (!cache) return FALSE;
    cache->Close();  // a query still running on another thread keeps the object until it ends
    return TRUE;
  });
}

BOOL WINAPI AVCacheQuery(DWORD handle, WListQueryRecord* record) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::shared_ptr<WhiteCache> cache = FindCache(handle);
    return cache && record != nullptr && cache->Query(*record);
  });
}

BOOL WINAPI AVNetQuery(DWORD handle, WListQueryRecord** records, DWORD count) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::shared_ptr<WhiteCache> cache = FindCache(handle);
    return cache && cache->NetQuery(records, count);
  });
}

void WINAPI AVNetQueryCancel(DWORD handle) {
  Guarded<int>(0, [&] {
    if (std::shared_ptr<WhiteCache> cache = FindCache(handle)) cache->CancelQueries();
    return 0;
  });
}

DWORD WINAPI AVInsertWhite(DWORD handle, const BYTE* keys, DWORD count) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    std::shared_ptr<WhiteCache> cache = FindCache(handle);
    return cache ? cache->InsertWhite(keys, count) : 0;
  });
}

DWORD WINAPI AVDeleteWhite(DWORD handle, const BYTE* keys, DWORD count) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    std::shared_ptr<WhiteCache> cache = FindCache(handle);
    return cache ? cache->DeleteWhite(keys, count) : 0;
  });
}

DWORD WINAPI MisKillCreate(DWORD version) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    return version == kJudgeVersion ? Judges().Add(std::make_shared<Judge>()) : 0;
  });
}

BOOL WINAPI MisKillJudgeWhite(DWORD judge, LPCWSTR path) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // The bounded count refuses a path with no terminator in its first 32768 characters before
    // JudgeFalseAlarm gets it.
    if (!Judges().Find(judge) || path == nullptr || path[0] == L'\0' ||
        wcsnlen(path, 32768) == 32768)
      return FALSE;
    return JudgeFalseAlarm(path);
  });
}

void WINAPI MisKillClose(DWORD judge) {
  Guarded<int>(0, [&] {
    Judges().Remove(judge);
    return 0;
  });
}

}  // extern "C"
