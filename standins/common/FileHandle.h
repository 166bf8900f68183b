// Ownership of a kernel handle that CreateFile and its kin return (null for none). Closing keeps
// the thread's last error, so that a failure reported just before a handle goes out of scope
// reaches the caller unchanged.
#pragma once

#include <windows.h>

#include <memory>

struct HandleCloser {
  void operator()(HANDLE handle) const {
    const DWORD error = GetLastError();
    CloseHandle(handle);
    SetLastError(error);
  }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

// Takes over what CreateFileW returned, INVALID_HANDLE_VALUE becoming null.
inline FileHandle AdoptFileHandle(HANDLE handle) {
  return FileHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}
