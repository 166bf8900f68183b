// The imaging bench's program: decodes a PNG with FCObjImage::Load and resizes it by pixel
// replication (Stretch) to the size given, once, as a program that shows a skin image would.
// Prints the time of each step.
//   imaging_bench.exe IN.PNG WIDTH HEIGHT
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "FCObjImage.h"

namespace {

double Milliseconds() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: imaging_bench IN.PNG WIDTH HEIGHT\n");
    return 2;
  }
  const double start = Milliseconds();
  FCObjImage image;
  if (!image.Load(argv[1])) {
    fprintf(stderr, "cannot decode the picture\n");
    return 1;
  }
  const double decoded = Milliseconds();
  if (!image.Stretch(_wtoi(argv[2]), _wtoi(argv[3]))) {
    fprintf(stderr, "cannot resize the picture\n");
    return 1;
  }
  const double resized = Milliseconds();
  printf("decode: %.1f ms\nresize: %.1f ms\nsize: %dx%d %d bits\n", decoded - start, resized - decoded, image.Width(),
         image.Height(), image.ColorBits());
  return 0;
}
