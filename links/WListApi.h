// wlist.dll, the maker's white-list cache and cloud query: the blocks its calls take and the
// types of its ten exports. The suite loads it by path; every call is stdcall.
#pragma once

#include <windows.h>

#include <cstddef>

constexpr DWORD kWListPathChars = 260;
constexpr DWORD kWListTagChars = 30;

struct WListCacheCreateBlock {
  DWORD cbSize;                            // 2220
  WCHAR szProductTag[kWListTagChars];
  WCHAR szCallerTag[kWListTagChars];
  DWORD dwMaxFileSize;                     // larger files are neither hashed nor cached
  DWORD dwLifetimeSeconds;                 // how long a cloud answer stays in the cache
  WCHAR szDatabasePath[kWListPathChars];   // where the cache is kept
  WCHAR szPath2[kWListPathChars];
  WCHAR szPath3[kWListPathChars];
  WCHAR szPath4[kWListPathChars];
  DWORD dwTimeoutMs;                       // the cloud query's time-out
  DWORD dwCloudEnabled;                    // non-zero: unknown files may be asked in the cloud
};

static_assert(sizeof(WListCacheCreateBlock) == 2220, "creation block is 2220 bytes");
static_assert(offsetof(WListCacheCreateBlock, dwMaxFileSize) == 124, "numbers at 124");
static_assert(offsetof(WListCacheCreateBlock, szDatabasePath) == 132, "database path at 132");
static_assert(offsetof(WListCacheCreateBlock, dwTimeoutMs) == 2212, "time-out at 2212");

struct WListQueryRecord {
  DWORD cbSize;                       // 592
  WCHAR szPath[kWListPathChars];
  BYTE library[52];                   // the library's: the file's digest once it was read
  DWORD dwCloud;                      // non-zero: the cache asks for a cloud query of the file
  DWORD dwFound;                      // non-zero: the cache knows the file
  DWORD dwVerdict;                    // 1 clean (white), 0 no verdict
  HANDLE hFile;                       // the open file (read access), or none
};

static_assert(sizeof(WListQueryRecord) == 592, "query record is 592 bytes");
static_assert(offsetof(WListQueryRecord, library) == 524, "library area at 524");
static_assert(offsetof(WListQueryRecord, dwCloud) == 576, "cloud flag at 576");
static_assert(offsetof(WListQueryRecord, hFile) == 588, "file handle at 588");

// An MD5 digest of a file's content, the key of the cache's entries (16 bytes each).
constexpr DWORD kWListKeyBytes = 16;

typedef DWORD(WINAPI* PFN_AVCacheCreate)(const WListCacheCreateBlock* block);
typedef BOOL(WINAPI* PFN_AVCacheClose)(DWORD cache);
typedef BOOL(WINAPI* PFN_AVCacheQuery)(DWORD cache, WListQueryRecord* record);
typedef BOOL(WINAPI* PFN_AVNetQuery)(DWORD cache, WListQueryRecord** records, DWORD count);
// (cache, keys of kWListKeyBytes each, number of keys) -> number of keys added or removed
typedef DWORD(WINAPI* PFN_AVInsertWhite)(DWORD cache, const BYTE* keys, DWORD count);
typedef DWORD(WINAPI* PFN_AVDeleteWhite)(DWORD cache, const BYTE* keys, DWORD count);
typedef void(WINAPI* PFN_AVNetQueryCancel)(DWORD cache);
typedef DWORD(WINAPI* PFN_MisKillCreate)(DWORD version);
typedef BOOL(WINAPI* PFN_MisKillJudgeWhite)(DWORD judge, LPCWSTR path);
typedef void(WINAPI* PFN_MisKillClose)(DWORD judge);
