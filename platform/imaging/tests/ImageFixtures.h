// The test images that make_fixtures.py leaves in BUILD/test-data/imaging, and small helpers
// shared by the imaging tests.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "FCObjImage.h"

namespace imagingtest {

struct Fixture {
  bool good;
  std::string name;
  int bpp;        // good files: the decoded depth
  int tolerance;  // good files: the largest difference per channel
};

// The folder of the fixtures as Wine sees it, with a trailing backslash.
std::wstring FixtureFolder();
std::wstring FixturePath(const std::string& name);
std::vector<Fixture> ReadManifest();
std::vector<BYTE> ReadFileBytes(const std::wstring& path);
// The pixels a good fixture must decode to: red, green, blue, alpha, rows from the top.
std::vector<BYTE> ExpectedPixels(const std::string& name);

// The largest difference per channel between the image and RGBA pixels (alpha compared for
// 32-bit images, else expected to be 255); 256 when the sizes differ.
int MaxDifference(const FCObjImage& image, const std::vector<BYTE>& rgba, int width, int height);

// An image whose every pixel differs: blue x*9+y, green x*5+y*3, red y*7+x, alpha x*y*13.
FCObjImage PatternImage(int width, int height, int bpp);

}  // namespace imagingtest
