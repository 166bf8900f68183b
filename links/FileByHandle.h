// What is done to a file through a handle held on it, so that it reaches that object whatever its
// path names meanwhile: its attributes, its deletion, its new name, and the name the system gives
// it. Through ntdll's call, which every system of the suite has (SetFileInformationByHandle and
// GetFinalPathNameByHandle came with NT 6).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cwchar>
#include <string>
#include <vector>

#include "ZynHandle.h"

namespace filebyhandle {

struct IoStatus {
  union {
    LONG status;
    PVOID pointer;
  };
  ULONG_PTR information;
};
constexpr ULONG kBasicInformation = 4;
constexpr ULONG kRenameInformation = 10;
constexpr ULONG kDispositionInformation = 13;
using NtSetInformationFileFn = LONG(WINAPI*)(HANDLE, IoStatus*, PVOID, ULONG, ULONG);
using GetFinalPathNameByHandleFn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);

inline bool SetInformation(HANDLE file, void* information, ULONG size, ULONG kind) {
  static const auto set = ZynGetProc<NtSetInformationFileFn>(GetModuleHandleW(L"ntdll.dll"), "NtSetInformationFile");
  IoStatus status = {};
  const LONG result = set != nullptr ? set(file, &status, information, size, kind) : -1;
  if (result < 0) SetLastError(ERROR_ACCESS_DENIED);
  return result >= 0;
}

// The file's attributes (0 is taken as FILE_ATTRIBUTE_NORMAL); needs FILE_WRITE_ATTRIBUTES.
inline bool SetAttributes(HANDLE file, DWORD attributes) {
  struct {
    LARGE_INTEGER creation, access, write, change;  // 0: unchanged
    ULONG attributes;
  } basic = {};
  basic.attributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  return SetInformation(file, &basic, sizeof(basic), kBasicInformation);
}

// Marks the file for deletion when its last handle closes; needs DELETE.
inline bool MarkForDeletion(HANDLE file) {
  BOOLEAN deleteFile = TRUE;
  return SetInformation(file, &deleteFile, sizeof(deleteFile), kDispositionInformation);
}

// Gives the file the full path `target` (absolute, as the file functions take it), never over
// an existing file; needs DELETE.
inline bool Rename(HANDLE file, const std::wstring& target) {
  const std::wstring name = target.compare(0, 4, L"\\\\?\\") == 0   ? L"\\??\\" + target.substr(4)
                           : target.compare(0, 2, L"\\\\") == 0 ? L"\\??\\UNC\\" + target.substr(2)
                                                                 : L"\\??\\" + target;
  struct RenameInformation {
    BOOLEAN replaceIfExists;
    HANDLE rootDirectory;
    ULONG fileNameLength;
    WCHAR fileName[1];
  };
  std::vector<BYTE> buffer(offsetof(RenameInformation, fileName) + (name.size() + 1) * sizeof(wchar_t));
  RenameInformation* rename = reinterpret_cast<RenameInformation*>(buffer.data());
  rename->replaceIfExists = FALSE;
  rename->rootDirectory = nullptr;
  rename->fileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
  std::wmemcpy(rename->fileName, name.c_str(), name.size() + 1);
  return SetInformation(file, buffer.data(), static_cast<ULONG>(buffer.size()), kRenameInformation);
}

// The path the system names the opened object by, without its "\\?\" form ("\\?\UNC\" given back
// as "\\"); empty when it cannot tell (before NT 6, or the call failed).
inline std::wstring FinalPath(HANDLE object) {
  static const auto finalPath =
      ZynGetProc<GetFinalPathNameByHandleFn>(GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW");
  if (finalPath == nullptr) return std::wstring();
  std::vector<wchar_t> name(32768);
  const DWORD length = finalPath(object, name.data(), static_cast<DWORD>(name.size()),
                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= name.size()) return std::wstring();
  std::wstring path(name.data(), length);
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\" + path.substr(7);
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
  return path;
}

// Whether the system names the object by `path` (case ignored); true where it cannot tell.
inline bool IsNamed(HANDLE object, const std::wstring& path) {
  static const bool canTell =
      ZynGetProc<GetFinalPathNameByHandleFn>(GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW") != nullptr;
  if (!canTell) return true;
  const std::wstring actual = FinalPath(object);
  return !actual.empty() && _wcsicmp(actual.c_str(), path.c_str()) == 0;
}

}  // namespace filebyhandle
