/*
 * Classifies names by text comparison alone: a case-sensitive prefix for threats, a
 * case-insensitive suffix for archives, and false for null in both.
 */
#include "ThreatNames.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <iterator>

bool IsWin32ThreatName(LPCWSTR threat) { return threat != nullptr && std::wcsncmp(threat, L"Win32.", 6) == 0; }

bool IsArchiveName(LPCWSTR path) {
  static const wchar_t* const kSuffixes[] = {L".7z",  L".gz",  L".msi", L".zip", L".rar",
                                             L".cab", L".tar", L".arj", L".lha", L".lzh",
                                             L".taz", L".tgz", L".iso"};
  if (path == nullptr) return false;
  const size_t length = std::wcslen(path);
  return std::any_of(std::begin(kSuffixes), std::end(kSuffixes), [&](LPCWSTR suffix) {
    const size_t count = std::wcslen(suffix);
    // The length test goes first: for "a" against ".7z" the pointer would otherwise start before
    // the path.
    return length >= count && _wcsicmp(path + length - count, suffix) == 0;
  });
}
