// Runs the service's white cache from the command line, one run per process, as the service
// does across its starts:
//   whitecache_tool DATABASE add FILE...    remembers the files as clean; prints "added N"
//   whitecache_tool DATABASE check FILE...  prints one line "1", "0" or "-1" per file
// The pass phrase is the service's setting (Zynrp.ini beside the tool).
#include <cstdio>
#include <cwchar>

#include "Md5Key.h"
#include "WhiteCache.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) return 2;
  const bool add = wcscmp(argv[2], L"add") == 0;
  if (!add && wcscmp(argv[2], L"check") != 0) return 2;
  CWhiteCache cache(argv[1], GetWhiteCachePassPhrase());
  if (cache.Open() != 0) return 3;
  int added = 0;
  for (int i = 3; i < argc; ++i) {
    if (add)
      added += cache.Add(argv[i], nullptr) == 0 ? 1 : 0;
    else
      printf("%d\n", cache.Check(argv[i], nullptr));
  }
  if (add) printf("added %d\n", added);
  return 0;
}
