#include "Samples.h"

#include <fstream>
#include <iterator>

#include <FCObjImage.h>

namespace uikittest {

std::wstring SamplePath(const std::wstring& relative) {
  wchar_t build[MAX_PATH] = {};
  ::GetEnvironmentVariableW(L"ZYN_BINARY_DIR", build, MAX_PATH);
  std::wstring path = std::wstring(L"Z:") + build + L"/uikit/samples/" + relative;
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

std::string ReadFileBytes(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring Wide(const char* utf8) {
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring text(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &text[0], length);
  text.resize(static_cast<size_t>(length - 1));
  return text;
}

unsigned Rgb(const FCObjImage& image, int x, int y) {
  const RGBQUAD c = image.GetPixelColor(x, y);
  return static_cast<unsigned>(c.rgbRed) << 16 | static_cast<unsigned>(c.rgbGreen) << 8 | c.rgbBlue;
}

}  // namespace uikittest
