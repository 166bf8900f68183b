/*
 * Locates the fixtures through an environment variable, reads their manifest and bytes, and
 * measures decoded images against the expected pixels; it also makes synthetic images that need no
 * file. All fixture paths start from FixtureFolder. Missing files raise no error: they read as
 * empty, and MaxDifference then reports 256 for an image of the expected size.
 */
#include "ImageFixtures.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace imagingtest {

std::wstring FixtureFolder() {
  wchar_t build[MAX_PATH] = {};
  GetEnvironmentVariableW(L"ZYN_BINARY_DIR", build, MAX_PATH);
  // A path from the Unix root gets the drive Wine maps to it: /b becomes Z:\b\test-data\imaging\.
  std::wstring folder = std::wstring(build[0] == L'/' ? L"Z:" : L"") + build + L"/test-data/imaging/";
  std::replace(folder.begin(), folder.end(), L'/', L'\\');
  return folder;
}

// Each byte becomes one wide character, which is right for ASCII names only.
std::wstring FixturePath(const std::string& name) { return FixtureFolder() + std::wstring(name.begin(), name.end()); }

std::vector<BYTE> ReadFileBytes(const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<Fixture> ReadManifest() {
  std::vector<Fixture> fixtures;
  std::ifstream manifest((FixtureFolder() + L"manifest.txt").c_str());
  std::string line;
  while (std::getline(manifest, line)) {
    std::istringstream fields(line);
    std::string kind;
    // Zeroed first, so damaged files, whose lines are read only up to the name, have depth and
    // tolerance 0.
    Fixture fixture = {};
    fields >> kind >> fixture.name;
    fixture.good = kind == "good";
    if (fixture.good) fields >> fixture.bpp >> fixture.tolerance;
    if (!fixture.name.empty()) fixtures.push_back(fixture);
  }
  return fixtures;
}

std::vector<BYTE> ExpectedPixels(const std::string& name) { return ReadFileBytes(FixturePath(name + ".rgba")); }

int MaxDifference(const FCObjImage& image, const std::vector<BYTE>& rgba, int width, int height) {
  if (image.Width() != width || image.Height() != height || rgba.size() != static_cast<size_t>(width) * height * 4)
    return 256;
  int worst = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const RGBQUAD got = image.GetPixelColor(x, y);
      const BYTE* want = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      const int alpha = image.ColorBits() == 32 ? want[3] : 255;
      worst = std::max({worst, std::abs(got.rgbRed - want[0]), std::abs(got.rgbGreen - want[1]),
                        std::abs(got.rgbBlue - want[2]), std::abs(got.rgbReserved - alpha)});
    }
  }
  return worst;
}

FCObjImage PatternImage(int width, int height, int bpp) {
  FCObjImage image;
  image.Create(width, height, bpp);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      BYTE* pixel = image.GetBits(x, y);
      const BYTE values[4] = {static_cast<BYTE>(x * 9 + y), static_cast<BYTE>(x * 5 + y * 3),
                              static_cast<BYTE>(y * 7 + x), static_cast<BYTE>(x * y * 13)};
      // Only the first bpp / 8 values are stored, so an 8-bit image holds the blue value as its
      // index. Values wrap at 256: x = 30, y = 0 stores 270 - 256 = 14.
      memcpy(pixel, values, bpp / 8);
    }
  }
  return image;
}

}  // namespace imagingtest
