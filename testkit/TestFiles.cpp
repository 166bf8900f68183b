/*
 * Moves whole files between disk and memory as raw bytes through Win32 handles; a write first
 * makes the folders on its way, so a test can name a path whose folders do not exist yet.
 */
#include "TestFiles.h"

#include "ZynHandle.h"

namespace zyntest {

std::string ReadBytes(const std::wstring& path) {
  const ZynKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
  std::string content;
  if (!file) return content;
  char chunk[4096];
  DWORD read = 0;
  while (ReadFile(file.Get(), chunk, sizeof(chunk), &read, nullptr) && read > 0) content.append(chunk, read);
  return content;
}

void CreateFoldersFor(const std::wstring& path) {
  // With "C:\a\b.txt" the search from index 3 finds the backslash at 4 and creates "C:\a"; the
  // last part is never made a folder.
  const size_t start = path.compare(0, 4, L"\\\\?\\") == 0 ? 7 : 3;  // past "\\?\C:\" or "C:\"
  for (size_t slash = path.find(L'\\', start); slash != std::wstring::npos; slash = path.find(L'\\', slash + 1))
    CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  CreateFoldersFor(path);
  // CREATE_ALWAYS is refused on a read-only file, so the attributes are cleared first.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  const ZynKernelHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  return file && WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace zyntest
