// Stowbin.dll, the maker's quarantine store, as the suite imports it: ordinals 1 to 8 and 10, and
// one decorated name. Every call is stdcall and takes and returns 32-bit values; texts are
// NUL-terminated UTF-16. Handles are opaque, 0 means none.
#pragma once

#include <windows.h>

#include "QuarantineRecord.h"

#ifdef STOWBIN_BUILD
#define STOWBIN_API
#else
#define STOWBIN_API __declspec(dllimport)
#endif

extern "C" {
// @1: opens the store in a folder; 0 when the folder is missing, is a reparse point or cannot be
// read.
STOWBIN_API DWORD WINAPI SB_OpenStore(LPCWSTR folder);
// @2
STOWBIN_API void WINAPI SB_CloseStore(DWORD store);
// @3: takes a copy of the file named by the record's former path; on success the record's first
// 36 bytes and its store name are filled. 0 on failure with the last error set (112: disk full).
STOWBIN_API BOOL WINAPI SB_AddItem(QuarantineRecord* record, DWORD store);
// @10: the same for a file the caller holds open for reading (the record's former path names it
// for a later restore): the copy is what the handle reads.
STOWBIN_API BOOL WINAPI SB_AddItemFromFile(QuarantineRecord* record, HANDLE file, DWORD store);
// @4: writes the item's original content to the destination and removes it from the store. A
// destination under a reparse point a user could have made is refused (ERROR_CANT_ACCESS_FILE).
STOWBIN_API BOOL WINAPI SB_RestoreItem(LPCWSTR storeName, LPCWSTR destination, DWORD store);
// @5: a snapshot of the store's items to walk; 0 when there is nothing to walk.
STOWBIN_API DWORD WINAPI SB_FindFirstItem(DWORD store);
// @6: copies the next item's record; 0 when there are no more.
STOWBIN_API BOOL WINAPI SB_FindNextItem(DWORD find, QuarantineRecord* record, DWORD store);
// @7
STOWBIN_API void WINAPI SB_FindClose(DWORD find, DWORD store);
// @8
STOWBIN_API BOOL WINAPI SB_DeleteItem(LPCWSTR storeName, DWORD store);
// "_SB_FindNextItemForCount@8": steps over the next item without copying it; 0 at the end.
STOWBIN_API BOOL WINAPI _SB_FindNextItemForCount(DWORD find, DWORD store);
}
