#include <cwchar>

#include "FCFileLoader.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// A part that Windows could read as the parent folder: only dots and spaces, two dots or more.
bool IsParentPart(const wchar_t* begin, const wchar_t* end) {
  int dots = 0;
  for (const wchar_t* c = begin; c != end; ++c) {
    if (*c == L'.')
      ++dots;
    else if (*c != L' ')
      return false;
  }
  return dots >= 2;
}

}  // namespace

bool IsNameInsideEntry(LPCWSTR name) {
  if (!name || !*name || IsSeparator(name[0])) return false;  // absolute or UNC
  if (name[1] == L':') return false;                          // drive
  const wchar_t* part = name;
  for (const wchar_t* c = name;; ++c) {
    if (*c == L'\0' || IsSeparator(*c)) {
      if (IsParentPart(part, c)) return false;
      if (*c == L'\0') return true;
      part = c + 1;
    }
  }
}
