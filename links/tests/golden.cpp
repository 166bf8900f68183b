#include "golden.h"

#include <windows.h>

#include <cstring>

namespace linkstest {

std::string ReadGolden(const char* name) {
  wchar_t source[MAX_PATH] = {};
  GetEnvironmentVariableW(L"ZYN_SOURCE_DIR", source, MAX_PATH);
  // A Unix path: the same folder through Wine's drive Z:.
  std::wstring path = source[0] == L'/' ? std::wstring(L"Z:") + source : std::wstring(source);
  path += L"\\links\\tests\\data\\";
  path += std::wstring(name, name + strlen(name));
  return zyntest::ReadBytes(path);
}

}  // namespace linkstest
