// Skin loading: SelectSkin from a generated package, then every image and every window file of
// it through the skin loaders, as a program does while it opens its windows. Prints the best
// time of several rounds as "ours_ms: X".
//   skin_load_bench.exe ROOT      ROOT\skin\Bench.uiz, ROOT\images.txt, ROOT\windows.txt
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FCSkinUIManager.h"

namespace {

const int kRounds = 7;

double Seconds() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::vector<std::wstring> ReadNames(const std::wstring& path) {
  std::vector<std::wstring> names;
  std::ifstream in(path.c_str());
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.emplace_back(line.begin(), line.end());
  return names;
}

// One round; false when something did not load.
bool LoadEverything(const std::wstring& root, const std::vector<std::wstring>& images,
                    const std::vector<std::wstring>& windows, size_t* pixels) {
  FCSkinUIManager* manager = GetSkinUIManager();
  manager->SetSkinFolders((root + L"\\skin").c_str(), (root + L"\\custom").c_str());
  if (!SelectSkin(L"Bench", 2052) || GetLanguageString(L"Key.4999").length() == 0) return false;
  for (const std::wstring& name : images) {
    FCObjImage image;
    if (!manager->LoadSkinImage(name.c_str(), &image)) return false;
    *pixels += static_cast<size_t>(image.Width()) * image.Height();
  }
  const FCSkinInfo* skin = manager->GetCurrentSkin();
  FCAttrTreePtr tree(CreateAttrTree());
  for (const std::wstring& name : windows) {
    FCNodeHandle node = 0;
    if (!skin->pSkinLoader->LoadAttrTree((skin->file + L"/" + name.c_str()), tree.get()) || !tree->GetRoot(&node))
      return false;
  }
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  const std::wstring root = argv[1];
  const std::vector<std::wstring> images = ReadNames(root + L"\\images.txt");
  const std::vector<std::wstring> windows = ReadNames(root + L"\\windows.txt");
  double best = 1e9;
  size_t pixels = 0;
  for (int round = 0; round < kRounds; ++round) {
    const double start = Seconds();
    if (!LoadEverything(root, images, windows, &pixels)) {
      std::printf("a file did not load\n");
      return 1;
    }
    best = std::min(best, Seconds() - start);
  }
  std::printf("images: %zu (%zu pixels), window files: %zu\n", images.size(), pixels / kRounds, windows.size());
  std::printf("ours_ms: %.1f\n", best * 1000);
  return 0;
}
