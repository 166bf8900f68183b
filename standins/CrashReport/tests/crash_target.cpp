// A program that uses the crash reporter the way the suite's programs do: load it by name,
// call Initialize, then either crash ("crash") or leave through OnExiting ("exit").
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
  HMODULE reporter = LoadLibraryW(L"CrashReport.dll");
  if (reporter == nullptr) return 2;
  auto initialize = reinterpret_cast<int (*)()>(GetProcAddress(reporter, "Initialize"));
  auto onExiting = reinterpret_cast<int (*)()>(GetProcAddress(reporter, "OnExiting"));
  if (initialize == nullptr || onExiting == nullptr) return 3;
  initialize();
  if (argc > 1 && std::strcmp(argv[1], "crash") == 0) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
  onExiting();
  return 0;
}
