// A process that only waits, run under the names of the programs the process watch looks for.
#include <windows.h>

int wmain() {
  Sleep(120000);
  return 0;
}
