// The benches' clock: seconds from the performance counter.
#pragma once

#include <windows.h>

namespace zynbench {

inline double Seconds() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace zynbench
