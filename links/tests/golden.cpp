#include "golden.h"

#include <windows.h>

#include <fstream>
#include <iterator>

namespace linkstest {

std::string ReadGolden(const char* name) {
  wchar_t source[MAX_PATH] = {};
  GetEnvironmentVariableW(L"ZYN_SOURCE_DIR", source, MAX_PATH);
  // A Unix path: the same folder through Wine's drive Z:.
  std::wstring path = source[0] == L'/' ? std::wstring(L"Z:") + source : std::wstring(source);
  path += L"\\links\\tests\\data\\";
  path += std::wstring(name, name + strlen(name));
  return ReadBytes(path);
}

std::string ReadBytes(const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  std::ofstream file(path.c_str(), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace linkstest
