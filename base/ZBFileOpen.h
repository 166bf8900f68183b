#pragma once
// How every file check of the library opens a file.
#include <windows.h>

// Opens an existing file for reading, sharing reads.
inline HANDLE ZBOpenForRead(const wchar_t* path) {
  return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
