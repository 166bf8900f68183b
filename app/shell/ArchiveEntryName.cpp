/*
 * Decides whether a name stored in an archive may become a file below a given folder, and which
 * path it gets. GetArchiveEntryTarget checks the text part by part, then lets Windows resolve the
 * folder and the joined path and requires the second to lie below the first.
 */
#include "ArchiveEntryName.h"

#include <cwctype>
#include <string>

namespace {

bool IsSeparator(wchar_t ch) { return ch == L'\\' || ch == L'/'; }

bool IsOnlyDotsAndBlanks(const std::wstring& part) {
  // Matches ".." and also "..." or ". .", since Windows drops trailing dots and blanks.
  return part.find_first_not_of(L". ") == std::wstring::npos;
}

// CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, with or without an extension or trailing blanks.
bool IsDeviceName(const std::wstring& part) {
  // "com1 .log" is cut to "com1 ", then to "com1", and compared as "COM1".
  std::wstring base = part.substr(0, part.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (wchar_t& ch : base) ch = static_cast<wchar_t>(towupper(ch));
  if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
         base[3] >= L'1' && base[3] <= L'9';
}

CString FullPath(const CString& path) {
  wchar_t full[MAX_PATH * 2];
  const DWORD length = GetFullPathNameW(path, MAX_PATH * 2, full, nullptr);
  // A buffer that is too small makes the call return the size needed, so that counts as a failure
  // too.
  return (length == 0 || length >= MAX_PATH * 2) ? CString() : CString(full);
}

}  // namespace

bool IsSafeArchiveEntryName(LPCWSTR name) {
  if (!name || !*name || IsSeparator(name[0])) return false;
  const std::wstring text(name);
  // A colon would allow a drive ("C:x") or a named stream ("a.txt:b").
  if (text.size() > static_cast<size_t>(kMaxArchiveEntryName) || text.find(L':') != std::wstring::npos) return false;
  for (wchar_t ch : text)
    if (ch < 0x20) return false;
  size_t start = 0;
  // The equal case gives "a/" a last, empty part, which is accepted; in "a//b" the empty part lies
  // before the end and is refused.
  while (start <= text.size()) {
    size_t end = start;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    const std::wstring part = text.substr(start, end - start);
    // An empty part only at the end: the trailing separator of a folder entry.
    if (part.empty() ? end < text.size() : (IsOnlyDotsAndBlanks(part) || IsDeviceName(part))) return false;
    start = end + 1;
  }
  return true;
}

BOOL GetArchiveEntryTarget(LPCWSTR folder, LPCWSTR name, CString* target) {
  if (!folder || !target || !IsSafeArchiveEntryName(name)) return FALSE;
  CString relative(name);
  relative.Replace(L'/', L'\\');
  const CString root = FullPath(folder);
  const CString full = FullPath(CString(folder) + L"\\" + relative);
  if (root.IsEmpty() || full.IsEmpty()) return FALSE;
  CString prefix(root);
  // Without the final separator, "C:\out" would also match "C:\outside\x".
  if (prefix.Right(1) != L"\\") prefix += L'\\';
  if (full.GetLength() <= prefix.GetLength() || full.Left(prefix.GetLength()).CompareNoCase(prefix) != 0) return FALSE;
  *target = full;
  return TRUE;
}
