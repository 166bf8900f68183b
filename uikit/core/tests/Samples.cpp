/*
 * Gives the tests their sample paths, file and text conversions, skin selection and pixel reading.
 * SelectSampleSkin builds on the others: it resolves the sample folder, points the manager at it,
 * and only then selects the skin there.
 */
#include "Samples.h"

#include <fstream>
#include <iterator>

#include <FCObjImage.h>

#include "FCSkinUIManager.h"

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
  // A missing path and a folder both answer false.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring Wide(const char* utf8) {
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring text(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &text[0], length);
  // A length of -1 makes the count include the terminator: "ab" gives 3, cut back to 2.
  text.resize(static_cast<size_t>(length - 1));
  return text;
}

std::string Utf8(const wchar_t* text) {
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, &result[0], length, nullptr, nullptr);
  result.resize(static_cast<size_t>(length - 1));
  return result;
}

void UseSkinFolders(const std::wstring& root) {
  GetSkinUIManager()->SetSkinFolders((root + L"\\skin").c_str(), (root + L"\\custom").c_str());
}

bool SelectSampleSkin() {
  UseSkinFolders(SamplePath(L"full"));
  return SelectSkin(L"Default", 2052) != FALSE;
}

unsigned Rgb(const FCObjImage& image, int x, int y) {
  const RGBQUAD c = image.GetPixelColor(x, y);
  // Red 0x12, green 0x34 and blue 0x56 give 0x123456; alpha is left out.
  return static_cast<unsigned>(c.rgbRed) << 16 | static_cast<unsigned>(c.rgbGreen) << 8 | c.rgbBlue;
}

}  // namespace uikittest
