/*
 * Reads the driver's service key and reduces it to two flags. Read opens the key, fetches the
 * image path with ReadString, has ResolveImagePath turn it into an ordinary file path, and checks
 * that a file is there. The disabled flag comes from the start value alone, so it does not depend
 * on the file.
 */
#include "FlDriverKey.h"

#include <vector>

namespace {

const WCHAR kServiceKey[] = L"SYSTEM\\CurrentControlSet\\Services\\bdfsfltr";

bool StartsWith(const std::wstring& text, const WCHAR* prefix) {
  const size_t length = wcslen(prefix);
  return text.size() >= length &&
         CompareStringOrdinal(text.c_str(), static_cast<int>(length), prefix,
                              static_cast<int>(length), TRUE) == CSTR_EQUAL;
}

std::wstring WindowsFolder() {
  WCHAR folder[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

bool ReadString(HKEY key, const WCHAR* name, std::wstring& value) {
  DWORD bytes = 0;
  // RRF_NOEXPAND returns an expandable string as stored, with any %name% still in it.
  const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  if (RegGetValueW(key, nullptr, name, flags, nullptr, nullptr, &bytes) != ERROR_SUCCESS ||
      bytes > 0x10000)
    return false;
  // One character more than reported: 20 bytes give room for 11 characters, and the second call is
  // told 22 bytes.
  std::vector<WCHAR> text(bytes / sizeof(WCHAR) + 1);
  bytes = static_cast<DWORD>(text.size() * sizeof(WCHAR));
  if (RegGetValueW(key, nullptr, name, flags, nullptr, text.data(), &bytes) != ERROR_SUCCESS)
    return false;
  value.assign(text.data());
  return true;
}

}  // namespace

std::wstring FlDriverKey::ResolveImagePath(const std::wstring& imagePath) {
  // Cuts the 11 characters of "\SystemRoot" and keeps the backslash after it: "\SystemRoot\a.sys"
  // becomes "C:\Windows\a.sys" when Windows is in C:\Windows.
  if (StartsWith(imagePath, L"\\SystemRoot\\")) return WindowsFolder() + imagePath.substr(11);
  if (StartsWith(imagePath, L"\\??\\")) return imagePath.substr(4);
  // A colon in second place marks a drive path, two leading backslashes a network path; both are
  // full already.
  if (imagePath.size() >= 2 && (imagePath[1] == L':' || imagePath.compare(0, 2, L"\\\\") == 0))
    return imagePath;
  return WindowsFolder() + L"\\" + imagePath;
}

FlDriverKey FlDriverKey::Read() {
  FlDriverKey result;
  HKEY key = nullptr;
  // Without a readable key both flags stay false.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kServiceKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return result;
  std::wstring imagePath;
  if (ReadString(key, L"ImagePath", imagePath)) {
    const DWORD attributes = GetFileAttributesW(ResolveImagePath(imagePath).c_str());
    result.installed =
        attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  DWORD start = 0, bytes = sizeof start;
  // A missing or wrongly typed value counts as not disabled.
  result.disabled = RegGetValueW(key, nullptr, L"Start", RRF_RT_REG_DWORD, nullptr, &start,
                                 &bytes) == ERROR_SUCCESS &&
                    start == SERVICE_DISABLED;
  RegCloseKey(key);
  return result;
}
