/*
 * Reads a whole file into a string within a size bound, and replaces a file's content by way of a
 * second file renamed over it. Both go through one open helper that shares the file with readers,
 * writers and deleters. A replacement keeps a fixed order of write, flush and rename, so the final
 * name gets the new content only once it is complete. A failure after the second file is opened
 * removes it and passes on the error that caused it.
 */
#include "FileContent.h"

#include "ZynHandle.h"

namespace {

ZynKernelHandle OpenFile(const std::wstring& path, DWORD access, DWORD disposition,
                    SECURITY_ATTRIBUTES* security) {
  return ZynKernelHandle(CreateFileW(path.c_str(), access,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     security, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool WriteAll(HANDLE file, const void* data, size_t size) {
  const BYTE* next = static_cast<const BYTE*>(data);
  while (size > 0) {
    // At most 1 MiB goes out per call, which also keeps the size within a DWORD: 2.5 MiB is
    // written as 1, 1 and 0.5 MiB.
    const DWORD chunk = size > 0x100000 ? 0x100000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(file, next, chunk, &written, nullptr) || written != chunk) return false;
    next += chunk;
    size -= chunk;
  }
  return true;
}

// A reader that has the old file open can hold up the rename for a moment.
bool RenameOver(const std::wstring& from, const std::wstring& to) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    // Only these two errors are retried, since a handle open elsewhere can cause them; 50 attempts
    // 10 ms apart wait about half a second in total.
    if (GetLastError() != ERROR_ACCESS_DENIED && GetLastError() != ERROR_SHARING_VIOLATION)
      return false;
    Sleep(10);
  }
  return false;
}

}  // namespace

std::wstring ReplacementPath(const std::wstring& path) { return path + L".new"; }

bool ReadFileContent(const std::wstring& path, size_t maxBytes, std::string& content) {
  content.clear();
  ZynKernelHandle file = OpenFile(path, GENERIC_READ, OPEN_EXISTING, nullptr);
  if (!file) return false;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size)) return false;
  // Checked before the string is sized, so the bound also limits the allocation.
  if (size.QuadPart < 0 || static_cast<ULONGLONG>(size.QuadPart) > maxBytes) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return false;
  }
  content.resize(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < content.size()) {
    DWORD read = 0;
    const DWORD chunk = static_cast<DWORD>(content.size() - done > 0x100000 ? 0x100000
                                                                            : content.size() - done);
    if (!ReadFile(file.Get(), &content[done], chunk, &read, nullptr)) return false;
    if (read == 0) break;  // the file shrank while it was read
    done += read;
  }
  content.resize(done);
  return true;
}

bool ReplaceFileContent(const std::wstring& path, const void* data, size_t size,
                        SECURITY_ATTRIBUTES* security) {
  const std::wstring replacement = ReplacementPath(path);
  {
    ZynKernelHandle file = OpenFile(replacement, GENERIC_WRITE, CREATE_ALWAYS, security);
    if (!file) return false;
    if (!WriteAll(file.Get(), data, size) || !FlushFileBuffers(file.Get())) {
      // Saved first because the cleanup calls below can overwrite the last error.
      const DWORD error = GetLastError();
      file.Reset();
      DeleteFileW(replacement.c_str());
      SetLastError(error);
      return false;
    }
  }
  if (RenameOver(replacement, path)) return true;
  const DWORD error = GetLastError();
  DeleteFileW(replacement.c_str());
  SetLastError(error);
  return false;
}
