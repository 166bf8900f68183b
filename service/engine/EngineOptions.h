// The engine options record handed to the scan-engine adapter: 68 bytes, the record's size in
// word 0, option words 1 to 13, then three shared texts (1 the extension list, 3 the exclusions).
#pragma once

#include <windows.h>
// after windows.h
#include <comutil.h>

struct EngineOptions {
  DWORD words[14];
  _bstr_t texts[3];
};
static_assert(sizeof(EngineOptions) == 68, "the engine options record is 68 bytes");
